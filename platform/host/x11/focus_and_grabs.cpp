// Activation, the input grab of an open popup menu, and a caption drag handed to a window manager.
#include <poll.h>

#include "host/x11/connection.h"
#include "host/x11/x11_display.h"

namespace host::x11 {
namespace {

// Another client (a panel's menu, a drag) may hold a grab for a moment: ask again for this long.
constexpr int kGrabAttempts = 50;
constexpr int kGrabRetryMillis = 10;

}  // namespace

void X11Display::setForeground(WindowId id) {
    TopLevel* window = find(id);
    if (!window || !usable()) return;
    if (!window->viewable) {
        window->focusWanted = true;  // focus needs a viewable window: wait for MapNotify
        return;
    }
    focus(*window);
}

// With a window manager it decides (EWMH _NET_ACTIVE_WINDOW); without one the program sets the
// focus and raises the window itself.
void X11Display::focus(TopLevel& window) {
    window.focusWanted = false;
    xcb_connection_t* c = connection_->get();
    if (windowManagerRuns()) {
        constexpr uint32_t kFromApplication = 1;
        const uint32_t data[5] = {kFromApplication, XCB_CURRENT_TIME, 0, 0, 0};
        connection_->sendClientMessage(connection_->root(), window.xid, connection_->atoms()._NET_ACTIVE_WINDOW, data,
                                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        return;
    }
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, window.xid, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window.xid, XCB_CURRENT_TIME);
}

// Focus moving between two of our windows makes a FocusOut then a FocusIn: the program hears
// of a deactivation only when no window of ours took the focus in the same batch.
void X11Display::handleFocus(const xcb_focus_in_event_t& event, bool in) {
    if (event.detail == XCB_NOTIFY_DETAIL_INFERIOR || event.detail == XCB_NOTIFY_DETAIL_POINTER) return;
    if (event.mode == XCB_NOTIFY_MODE_GRAB || event.mode == XCB_NOTIFY_MODE_UNGRAB) return;
    for (auto& [id, window] : windows_) {
        if (window.xid != event.event) continue;
        if (!in) {
            pendingDeactivation_ = id;
            return;
        }
        pendingDeactivation_.reset();
        emit(InputEvent::activated(id));
        return;
    }
}

void X11Display::flushDeactivation() {
    if (!pendingDeactivation_) return;
    const InputEvent deactivated = InputEvent::deactivated(*pendingDeactivation_);
    pendingDeactivation_.reset();
    emit(deactivated);
}

// EWMH _NET_WM_MOVERESIZE: a window manager drags the window (its frame, its snapping, its own
// grab of the pointer). The press's implicit grab is ours until released, and the manager could
// not take the pointer while we hold it.
bool X11Display::dragByWindowManager(WindowId id, Point at, int button) {
    TopLevel* window = find(id);
    if (!window || !usable() || !windowManagerSupports(connection_->atoms()._NET_WM_MOVERESIZE)) return false;
    xcb_connection_t* c = connection_->get();
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    constexpr uint32_t kMove = 8, kFromApplication = 1;
    const uint32_t data[5] = {uint32_t(at.x), uint32_t(at.y), kMove, uint32_t(button), kFromApplication};
    connection_->sendClientMessage(connection_->root(), window->xid, connection_->atoms()._NET_WM_MOVERESIZE, data,
                                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    xcb_flush(c);
    return true;
}

void X11Display::grabInput(WindowId popup) {
    if (!usable()) return;
    xcb_connection_t* c = connection_->get();
    if (popup == 0) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
        return;
    }
    TopLevel* window = find(popup);
    if (!window) return;
    // Pointer with owner events: presses on our own windows still come to them, the rest to the
    // popup. Every key goes to the popup, as keys go to an open menu on Windows.
    constexpr uint16_t kPointerEvents =
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    bool pointerHeld = false;
    bool keyboardHeld = false;
    for (int attempt = 0; attempt < kGrabAttempts && !(pointerHeld && keyboardHeld); ++attempt) {
        if (attempt > 0) poll(nullptr, 0, kGrabRetryMillis);
        if (!pointerHeld) {
            Owned<xcb_grab_pointer_reply_t> reply{xcb_grab_pointer_reply(
                c,
                xcb_grab_pointer(c, 1, window->xid, kPointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                 XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                nullptr)};
            pointerHeld = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        }
        if (!keyboardHeld) {
            Owned<xcb_grab_keyboard_reply_t> reply{xcb_grab_keyboard_reply(
                c, xcb_grab_keyboard(c, 0, window->xid, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                nullptr)};
            keyboardHeld = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        }
    }
}

}  // namespace host::x11
