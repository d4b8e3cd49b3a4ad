// CWnd and the table of attached windows.
//
// Journal lines of the class library's own (beside the Win32 calls it makes):
//   CWnd::UpdateData(FALSE)   CWnd::Default(WM_PAINT)   CWnd::OnTimer(2)
#include "mfc/wnd.h"

#include <map>
#include <string>

#include "mfc/win_app.h"
#include "classlib/run.h"

namespace {

// The objects attached to windows in this run.
// The class library's state for one run: the CWnd objects attached to windows.
struct AttachedWindows : classlib::RunStateBase {
    std::map<HWND, CWnd*> byHandle;
};

std::map<HWND, CWnd*>& attached() { return classlib::runState<AttachedWindows>().byHandle; }

std::string messageName(UINT message) {
    switch (message) {
        case WM_PAINT: return "WM_PAINT";
        case WM_TIMER: return "WM_TIMER";
        case WM_NCDESTROY: return "WM_NCDESTROY";
        case WM_COMMAND: return "WM_COMMAND";
        case WM_QUERYDRAGICON: return "WM_QUERYDRAGICON";
        case WM_INITDIALOG: return "WM_INITDIALOG";
        case WM_CLOSE: return "WM_CLOSE";
        default: return classlib::journalHex(message);
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CWnd::~CWnd() {
    // An object that goes away cannot stay the main window: the entry would reach it after
    // InitInstance (a local dialog whose window was never made is never told WM_NCDESTROY).
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    if (m_hWnd && classlib::inRun()) UnsubclassWindow();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd || !classlib::inRun()) return nullptr;
    auto found = attached().find(hWnd);
    return found == attached().end() ? nullptr : found->second;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!hWnd || m_hWnd || FromHandlePermanent(hWnd) || !IsWindow(hWnd)) return FALSE;
    m_hWnd = hWnd;
    attached()[hWnd] = this;
    m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    return TRUE;
}

HWND CWnd::UnsubclassWindow() {
    HWND hWnd = m_hWnd;
    if (!hWnd) return hWnd;
    if (IsWindow(hWnd) && m_pfnSuper) SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    attached().erase(hWnd);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    return hWnd;
}

void CWnd::DoDataExchange(CDataExchange*) {}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    // Handles travel in message parameters by the platform's casts, whatever a handle is.
    return (HICON)SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, (LPARAM)hIcon);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }

BOOL CWnd::DestroyWindow() { return ::DestroyWindow(m_hWnd); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (DispatchMapped(message, wParam, lParam, result)) return result;
    // Commands the window does not handle go on to the application, as its own are global.
    if (message == WM_COMMAND && lParam == 0) {
        if (CWinApp* app = AfxGetApp(); app && app->DispatchMapped(message, wParam, lParam, result)) return result;
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::Default() {
    classlib::journalLine("CWnd::Default(" + messageName(m_current.message) + ")");
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

void CWnd::OnTimer(UINT_PTR nIDEvent) {
    classlib::journalCall("CWnd::OnTimer", nIDEvent);
    Default();
}

void CWnd::OnNcDestroy() {
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    Default();
    UnsubclassWindow();
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (!wnd) return ::DefWindowProcA(hWnd, message, wParam, lParam);
    // Messages nest (a handler sends another); each level keeps its own for Default.
    const MSG outer = wnd->m_current;
    wnd->m_current = MSG{hWnd, message, wParam, lParam, 0, {0, 0}};
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // The object may have let go of the window (WM_NCDESTROY); it is still alive.
    wnd->m_current = outer;
    return result;
}
