// The program's entry: the application object, made before this runs, does the rest.
#include "mfc/win_app.h"
#include "mfc/wnd.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow) {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    app->BeginRun(hInstance, lpCmdLine, nCmdShow);
    if (!app->InitInstance()) {
        // A window the program left as its main one goes with the program.
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
