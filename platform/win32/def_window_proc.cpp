// Default handling of window messages.
#include "win32api/def_window_proc.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "win32/device_context.h"
#include "host/text.h"
#include "win32/frame.h"
#include "win32/paint/classic_look.h"
#include "win32/session.h"
#include "win32/window_calls.h"

using namespace win32;

namespace {

// Fills the client area with the class background, or the button face when the class has none.
LRESULT eraseBackground(const Window& w, HDC dc) {
    // An unregistered class name and a class with a null brush both lead to the button face
    // colour.
    const WindowClass* found = windowTable().findClass(w.className);
    HBRUSH brush = found ? found->background : HBRUSH{};
    paint::Canvas* canvas = canvasOf(dc);
    // With no canvas behind the dc nothing is filled, and 0 tells the sender that the background
    // was not erased.
    if (!canvas) return 0;
    canvas->fillRect(clientRect(w), brush ? brushColour(brush) : paint::colours::ButtonFace);
    return 1;
}

}  // namespace

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = windowTable().find(handle);
    if (!w) return 0;
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_SETTEXT:
            setWindowText(*w, reinterpret_cast<LPCSTR>(lParam));
            return TRUE;
        case WM_GETTEXT: {
            if (wParam == 0 || !lParam) return 0;
            auto* buffer = reinterpret_cast<LPSTR>(lParam);
            std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
            std::memcpy(buffer, w->text.data(), n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_CLOSE:
            DestroyWindow(handle);
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) sendMessage(handle, WM_CLOSE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            beginPaint(handle, &ps);
            endPaint(handle, ps.hdc);
            return 0;
        }
        case WM_ERASEBKGND:
        case WM_ICONERASEBKGND:
            return eraseBackground(*w, HDC(static_cast<std::uint32_t>(wParam)));
        case WM_NCDESTROY:
            if (isTopLevel(*w)) forgetFrame(handle);
            return 0;
        case WM_SETICON: {
            HICON old = wParam ? w->bigIcon : w->smallIcon;
            (wParam ? w->bigIcon : w->smallIcon) = HICON(static_cast<std::uint32_t>(lParam));
            InvalidateRect(handle, nullptr, FALSE);
            syncWithDisplay(*w);
            return old.value;
        }
        case WM_GETICON:
            return (wParam ? w->bigIcon : w->smallIcon).value;
        case WM_QUERYDRAGICON:
            return w->bigIcon.value;
        case WM_SETFONT:
            setWindowFont(*w, HFONT(static_cast<std::uint32_t>(wParam)), lParam != 0);
            return 0;
        case WM_GETFONT:
            return w->font.value;
        default:
            return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}
