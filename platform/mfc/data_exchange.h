// Dialog data exchange: DoDataExchange lists, control by control, how a member and a control
// are kept in step; UpdateData runs the list one way or the other.
#pragma once

#include "mfc/cstring.h"
#include <windows.h>

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate;  // TRUE: controls to members, with validation
    CWnd* m_pDlgWnd;
    bool m_bFailed = false;   // once set, the rest of the exchange does nothing
    int m_idLastControl = 0;

    // The control with this id in the dialog, or null (and the exchange fails).
    HWND PrepareCtrl(int nIDC);
    // Stops the exchange; UpdateData then returns FALSE.
    void Fail() { m_bFailed = true; }
};

// Binds `control` to the dialog's control the first time; later exchanges leave it bound.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& control);
// The control's text to `value` (saving) or `value` to the control's text (loading).
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Saving: fails when `value` is longer than nChars characters.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
