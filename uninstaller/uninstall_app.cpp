#include "uninstall_app.h"

#include "uninstall_dialog.h"

BEGIN_MESSAGE_MAP(UninstallApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

UninstallApp::UninstallApp() : CWinApp(nullptr) {}

UninstallApp::~UninstallApp() = default;

UninstallApp theApp;

BOOL UninstallApp::InitInstance() {
    UninstallDialog dlg(nullptr);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The dialog has closed: returning FALSE ends the program without a message loop.
    return FALSE;
}
