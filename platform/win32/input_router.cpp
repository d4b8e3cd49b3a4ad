// Input from the display becomes messages, as the window system makes them: keys go to the
// window with the capture or the focus, mouse buttons to the window with the capture or under
// the pointer, hot keys to the window that registered them, tray activity to the icon's window.
#include <utility>

#include "win32/frame.h"
#include "win32/keyboard_state.h"
#include "win32/session.h"
#include "win32/shell.h"
#include "win32/window_manager.h"

namespace win32 {

void deliverHotKey(HWND window, UINT modifiers, UINT vk);

namespace {

struct RouterState {
    unsigned modifiers = 0;
    bool closeBoxHeld = false;  // the release of a press on a close box is no mouse message
};

RouterState& routerState() { return session().state<RouterState>(); }

// A press on the close box of a captioned top-level window asks it to close, as the window
// system's own frame handling does.
bool pressCloseBox(host::Point at) {
    HWND hit = windowAtPoint(at);
    Window* w = windowManager().find(topLevelOf(hit));
    if (!w || windowManager().capture) return false;
    auto box = closeBoxOnScreen(*w);
    if (!box || !box->contains(at)) return false;
    routerState().closeBoxHeld = true;
    if (!(w->style & WS_DISABLED)) postMessage(w->handle, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(WORD(at.x), WORD(at.y)));
    return true;
}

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
    // A disabled window (an owner while its modal dialog is up) takes no mouse input.
    for (Window* w = wm.find(target); !wm.capture && w; w = w->parent ? wm.find(w->parent) : nullptr)
        if (w->style & WS_DISABLED) return;
    Window* w = wm.find(target);
    host::Point origin = clientOriginOnScreen(*w);
    int x = screenPoint.x - origin.x;
    int y = screenPoint.y - origin.y;
    postMessage(target, message, keys, MAKELPARAM(WORD(x), WORD(y)));
}

}  // namespace

unsigned keyModifiers() { return routerState().modifiers; }

void routeInput(const host::InputEvent& event) {
    using Kind = host::InputEvent::Kind;
    switch (event.kind) {
        case Kind::KeyDown:
        case Kind::KeyUp:
            routerState().modifiers = event.modifiers;
            if (HWND target = keyTarget())
                postMessage(target, event.kind == Kind::KeyDown ? WM_KEYDOWN : WM_KEYUP, event.vk, 1);
            break;
        case Kind::ButtonDown:
        case Kind::ButtonUp:
            if (event.button == 1 && event.kind == Kind::ButtonDown && pressCloseBox(event.at)) break;
            if (event.button == 1 && event.kind == Kind::ButtonUp && std::exchange(routerState().closeBoxHeld, false))
                break;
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
