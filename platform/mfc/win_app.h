// CWinApp: the program's one application object. It is a global of the program, constructed
// before the entry runs; the entry (WinMain, in entry.cpp) finds it and calls InitInstance.
#pragma once

#include "mfc/message_map.h"

class CWnd;  // the main window, which wnd.cpp clears when it goes

inline constexpr UINT ID_HELP = 0xE146;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCSTR m_pszAppName;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = 0;
    CWnd* m_pMainWnd = nullptr;

    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadIcon(LPCSTR lpszResourceName) const;

    // FALSE ends the program at once, without a message loop.
    virtual BOOL InitInstance();
    // The message loop, until WM_QUIT; then ExitInstance.
    virtual int Run();
    virtual int ExitInstance();

    afx_msg void OnHelp();

    // Called by the entry at the start of each run: the object outlives a run (in tests, many).
    void BeginRun(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow);

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

