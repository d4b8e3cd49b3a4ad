// CProgressCtrl: a progress bar ("msctls_progress32") driven by its messages.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "mfc/wnd.h"

class CProgressCtrl : public CWnd {
public:
    int SetStep(int nStep);
    void SetRange(short nLower, short nUpper);
    int StepIt();
};
