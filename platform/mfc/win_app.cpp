/*
 * Keeps the program's one application object and runs its message loop. The constructor records
 * the object in a pointer, through which the Afx functions find it. BeginRun has to come before
 * the instance handle is used, and Run ends through ExitInstance, whose result is the exit code.
 */
#include "mfc/win_app.h"

#include <cassert>

#include "classlib/run.h"

namespace {
// The one application object. A program has exactly one, made during static initialisation.
constinit CWinApp* theApplication = nullptr;
}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pszAppName(lpszAppName) {
    assert(!theApplication && "a program has one application object");
    // The pointer is constant-initialised, so no later initialiser can overwrite what a global's
    // constructor stores here.
    theApplication = this;
}

CWinApp::~CWinApp() {
    if (theApplication == this) theApplication = nullptr;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIconA(m_hInstance, MAKEINTRESOURCEA(static_cast<WORD>(nIDResource)));
}

HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const { return ::LoadIconA(m_hInstance, lpszResourceName); }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return ExitInstance();
}

int CWinApp::ExitInstance() { return 0; }

void CWinApp::OnHelp() { classlib::journalLine("CWinApp::OnHelp()"); }

void CWinApp::BeginRun(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow) {
    m_hInstance = hInstance;
    m_lpCmdLine = lpCmdLine;
    m_nCmdShow = nCmdShow;
    // An earlier run may have left a window here; m_pszAppName stays, as it belongs to the object.
    m_pMainWnd = nullptr;
}

CWinApp* AfxGetApp() { return theApplication; }

HINSTANCE AfxGetInstanceHandle() { return theApplication ? theApplication->m_hInstance : HINSTANCE{}; }

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }
