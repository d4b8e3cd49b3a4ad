// The uninstaller's application object: it runs the uninstall dialog and ends with it.
#pragma once

#include "mfc/afxwin.h"

class UninstallApp : public CWinApp {
public:
    UninstallApp();
    ~UninstallApp() override;

    DECLARE_MESSAGE_MAP()

public:
    BOOL InitInstance() override;
};

extern UninstallApp theApp;
