// Input from the display becomes messages, as the window system makes them: keys go to the
// window with the capture or the focus, mouse buttons to the window with the capture or under
// the pointer, hot keys to the window that registered them, tray activity to the icon's window.
#include "win32/session.h"
#include "win32/shell.h"
#include "win32/window_manager.h"

namespace win32 {

void deliverHotKey(HWND window, UINT modifiers, UINT vk);

namespace {

UINT buttonMessage(int button, bool down) {
    switch (button) {
        case 1: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        case 2: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        default: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    }
}

HWND keyTarget() {
    auto& wm = windowManager();
    if (wm.capture && wm.find(wm.capture)) return wm.capture;
    if (wm.focus && wm.find(wm.focus)) return wm.focus;
    if (wm.active && wm.find(wm.active)) return wm.active;
    return nullptr;
}

void postMouse(UINT message, host::Point screenPoint, WPARAM keys) {
    auto& wm = windowManager();
    HWND target = wm.capture && wm.find(wm.capture) ? wm.capture : windowAtPoint(screenPoint);
    if (!target) return;
    Window* w = wm.find(target);
    host::Point origin = clientOriginOnScreen(*w);
    int x = screenPoint.x - origin.x;
    int y = screenPoint.y - origin.y;
    postMessage(target, message, keys, MAKELPARAM(WORD(x), WORD(y)));
}

}  // namespace

void routeInput(const host::InputEvent& event) {
    using Kind = host::InputEvent::Kind;
    switch (event.kind) {
        case Kind::KeyDown:
        case Kind::KeyUp:
            if (HWND target = keyTarget())
                postMessage(target, event.kind == Kind::KeyDown ? WM_KEYDOWN : WM_KEYUP, event.vk, 1);
            break;
        case Kind::ButtonDown:
        case Kind::ButtonUp:
            postMouse(buttonMessage(event.button, event.kind == Kind::ButtonDown), event.at,
                      event.kind == Kind::ButtonDown ? (event.button == 1 ? 1u : event.button == 3 ? 2u : 16u) : 0u);
            break;
        case Kind::PointerMove:
            postMouse(WM_MOUSEMOVE, event.at, 0);
            break;
        case Kind::CloseRequest:
            if (windowManager().find(HWND(event.window)))
                postMessage(HWND(event.window), WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case Kind::HotKey:
            deliverHotKey(HWND(event.window), event.modifiers, event.vk);
            break;
        case Kind::TrayMouse:
            deliverTrayMouse(HWND(event.window), event.trayId, event.mouseMessage);
            break;
    }
}

}  // namespace win32
