// Input from the display becomes messages, as the window system makes them: keys go to the
// window with the capture or the focus, mouse buttons to the window with the capture or under
// the pointer, hot keys to the window that registered them, tray activity to the icon's window
// (and to the icon's tip).
#include <utility>

#include "win32/frame.h"
#include "win32/hotkeys.h"
#include "win32/input_router.h"
#include "win32/session.h"
#include "win32api/shell.h"
#include "win32/tray.h"
#include "win32/tray_tip.h"
#include "win32/window_calls.h"

namespace win32 {

namespace {

InputRouting& routerState() { return session().input(); }

// A press on the close box of a captioned top-level window asks it to close, as the window
// system's own frame handling does.
bool pressCloseBox(host::Point at) {
    HWND hit = windowAtPoint(at);
    Window* w = windowTable().find(topLevelOf(hit));
    if (!w || windowTable().capture()) return false;
    auto box = closeBoxOnScreen(*w);
    if (!box || !box->contains(at)) return false;
    routerState().closeBoxHeld = true;
    if (!(w->style & WS_DISABLED)) postMessage(w->handle, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(WORD(at.x), WORD(at.y)));
    return true;
}

// A press on a caption, outside its close box, moves the window: a window manager drags it when
// there is one, else the window follows the pointer until the button is released. No mouse
// message either way, as the caption is no client area.
bool pressCaption(host::Point at) {
    HWND hit = windowAtPoint(at);
    Window* w = windowTable().find(topLevelOf(hit));
    if (!w || windowTable().capture() || (w->style & WS_DISABLED)) return false;
    auto caption = captionOnScreen(*w);
    if (!caption || !caption->contains(at)) return false;
    if (session().display().dragByWindowManager(w->handle.value, at, 1)) return true;
    routerState().moving = w->handle;
    routerState().grip = {at.x - w->rect.left, at.y - w->rect.top};
    return true;
}

// While the program drags a window, the pointer's moves place it and the release ends the drag.
bool followDrag(const host::InputEvent& event) {
    InputRouting& state = routerState();
    if (!state.moving) return false;
    Window* w = windowTable().find(state.moving);
    if (w && event.kind() == host::InputEvent::Kind::PointerMove)
        MoveWindow(w->handle, event.at().x - state.grip.x, event.at().y - state.grip.y, w->rect.width(), w->rect.height(), FALSE);
    if (!w || (event.kind() == host::InputEvent::Kind::ButtonUp && event.button() == 1)) state.moving = HWND{};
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
    auto& table = windowTable();
    if (table.capture() && table.find(table.capture())) return table.capture();
    if (table.focus() && table.find(table.focus())) return table.focus();
    if (table.active() && table.find(table.active())) return table.active();
    return nullptr;
}

// The window under the point: inside the top-level window the display says was hit, or by
// looking through this program's windows when it names none.
HWND hitWindow(host::WindowId hit, host::Point screenPoint) {
    if (hit && windowTable().find(HWND(hit))) return windowAtPointIn(HWND(hit), screenPoint);
    return windowAtPoint(screenPoint);
}

void postMouse(UINT message, const host::InputEvent& event, WPARAM keys) {
    auto& table = windowTable();
    const host::Point screenPoint = event.at();
    HWND target = table.capture() && table.find(table.capture()) ? table.capture() : hitWindow(event.window(), screenPoint);
    if (!target) return;
    // A disabled window (an owner while its modal dialog is up) takes no mouse input.
    for (Window* w = table.find(target); !table.capture() && w; w = w->parent ? table.find(w->parent) : nullptr)
        if (w->style & WS_DISABLED) return;
    Window* w = table.find(target);
    host::Point origin = clientOriginOnScreen(*w);
    int x = screenPoint.x - origin.x;
    int y = screenPoint.y - origin.y;
    postMessage(target, message, keys, MAKELPARAM(WORD(x), WORD(y)));
}

// The tray callback's lParam for a pointer event on a tray icon, as Windows gives it.
UINT trayMouseMessage(const host::InputEvent& event) {
    using Kind = host::InputEvent::Kind;
    if (event.kind() == Kind::PointerMove) return WM_MOUSEMOVE;
    const UINT down = event.button() == 1 ? WM_LBUTTONDOWN : event.button() == 2 ? WM_MBUTTONDOWN : WM_RBUTTONDOWN;
    return event.kind() == Kind::ButtonDown ? down : event.kind() == Kind::ButtonUp ? down + 1 : down + 2;
}

void routePointer(const host::InputEvent& event) {
    using Kind = host::InputEvent::Kind;
    if (event.onTrayIcon()) {
        trayTipPointer(event);  // the tip hides before a callback opens a menu
        deliverTrayMouse(HWND(event.window()), event.trayId(), trayMouseMessage(event));
        return;
    }
    if (followDrag(event)) return;
    if (event.kind() == Kind::PointerMove) {
        postMouse(WM_MOUSEMOVE, event, 0);
        return;
    }
    // Windows of ours ask for no double clicks: the second press is a press.
    const bool down = event.kind() != Kind::ButtonUp;
    if (event.button() == 1 && down && pressCloseBox(event.at())) return;
    if (event.button() == 1 && down && pressCaption(event.at())) return;
    if (event.button() == 1 && !down && std::exchange(routerState().closeBoxHeld, false)) return;
    postMouse(buttonMessage(event.button(), down), event,
              down ? (event.button() == 1 ? MK_LBUTTON : event.button() == 3 ? MK_RBUTTON : MK_MBUTTON) : 0u);
}

}  // namespace

unsigned keyModifiers() { return routerState().modifiers; }

void routeInput(const host::InputEvent& event) {
    using Kind = host::InputEvent::Kind;
    switch (event.kind()) {
        case Kind::KeyDown:
        case Kind::KeyUp:
            routerState().modifiers = event.modifiers();
            if (HWND target = keyTarget())
                postMessage(target, event.kind() == Kind::KeyDown ? WM_KEYDOWN : WM_KEYUP, event.vk(), 1);
            break;
        case Kind::ButtonDown:
        case Kind::ButtonUp:
        case Kind::ButtonDoubleClick:
        case Kind::PointerMove:
            routePointer(event);
            break;
        case Kind::PointerLeave:
            // No message: a program hears nothing when the pointer leaves its icon.
            if (event.onTrayIcon()) trayTipPointer(event);
            break;
        case Kind::CloseRequest:
            if (windowTable().find(HWND(event.window())))
                postMessage(HWND(event.window()), WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case Kind::HotKey:
            deliverHotKey(event.hotKey());
            break;
        case Kind::Configured:
            windowPlaced(HWND(event.window()), event.rect());
            break;
        case Kind::Activated:
        case Kind::Deactivated:
            windowActivationChanged(HWND(event.window()), event.kind() == Kind::Activated);
            break;
        case Kind::Minimized:
        case Kind::Restored:
            windowIconicChanged(HWND(event.window()), event.kind() == Kind::Minimized);
            break;
        case Kind::Disconnected:
            // Nothing can be shown or felt any more; the display has said why.
            throw ProcessExit{1};
    }
}

}  // namespace win32
