// Keys and pointer events as the program sees them: virtual keys, screen coordinates, the
// window hit, double clicks decided here, tray icons named.
#include <cstdlib>

#include "host/x11/connection.h"
#include "host/x11/hot_keys.h"
#include "host/x11/keyboard_map.h"
#include "host/x11/tray.h"
#include "host/x11/x11_display.h"

namespace host::x11 {
namespace {

// Windows' defaults: GetDoubleClickTime and SM_CXDOUBLECLK / SM_CYDOUBLECLK.
constexpr xcb_timestamp_t kDoubleClickMillis = 500;
constexpr int kDoubleClickSlop = 2;

}  // namespace

void X11Display::handleKey(const xcb_key_press_event_t& event, bool press) {
    if (event.event == connection_->root()) {
        // A grab on the root: our hot keys. Releases there (Control let go after the hot key,
        // or the hot key itself) mean nothing to the program; every press, auto-repeated ones
        // included, is a hot key as on Windows without MOD_NOREPEAT.
        if (!press) return;
        if (std::optional<InputEvent> hotKey = hotKeys_->pressed(event)) emit(*hotKey);
        return;
    }
    if (!press && isAutoRepeatRelease(event)) return;
    const unsigned vk = keyboard_->virtualKeyOf(event.detail);
    WindowId target = 0;
    for (const auto& [id, window] : windows_)
        if (window.xid == event.event) target = id;  // the focus, or the popup holding the grab
    const unsigned modifiers = modifiersOfState(event.state);
    if (vk) emit(press ? InputEvent::keyDown(vk, modifiers, target) : InputEvent::keyUp(vk, modifiers, target));
}

// X repeats a held key as release + press; Windows repeats only the press. The server sends the
// two together, each stamped as it is made: the press may be a millisecond later. What the
// socket holds is read too (without waiting), as the release may end what xcb read last.
bool X11Display::isAutoRepeatRelease(const xcb_key_press_event_t& release) {
    if (peeked_.empty()) {
        xcb_generic_event_t* next = xcb_poll_for_event(connection_->get());
        if (!next) return false;
        peeked_.emplace_back(next, std::free);
    }
    const xcb_generic_event_t* next = peeked_.front().get();
    if (next->response_type != XCB_KEY_PRESS) return false;  // a sent press is no repeat: it is dropped
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(next);
    return press->detail == release.detail && xcb_timestamp_t(press->time - release.time) <= 1;
}

void X11Display::handleButton(const xcb_button_press_event_t& event, bool press) {
    if (event.detail < 1 || event.detail > 3) return;  // wheel and extra buttons
    const Point at{event.root_x, event.root_y};
    pointer_ = at;
    InputEvent::Kind kind = press ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
    if (press) {
        const bool second = lastPress_.button == event.detail && lastPress_.window == event.event &&
                            event.time - lastPress_.time <= kDoubleClickMillis &&
                            std::abs(at.x - lastPress_.at.x) <= kDoubleClickSlop &&
                            std::abs(at.y - lastPress_.at.y) <= kDoubleClickSlop;
        if (second) kind = InputEvent::Kind::ButtonDoubleClick;
        // A third press starts over, as on Windows.
        lastPress_ = second ? LastPress{} : LastPress{event.detail, event.time, at, event.event};
    }
    emit(pointerEvent(kind, event.event, at, event.detail));
}

void X11Display::handleMotion(const xcb_motion_notify_event_t& event) {
    pointer_ = {event.root_x, event.root_y};
    emit(pointerEvent(InputEvent::Kind::PointerMove, event.event, pointer_));
}

// Only the pointer really leaving a tray icon counts: a grab taking or giving back the pointer
// (a popup menu opening) and the pointer going into a child leave it where it is.
void X11Display::handleLeave(const xcb_leave_notify_event_t& event) {
    if (event.mode == XCB_NOTIFY_MODE_GRAB || event.mode == XCB_NOTIFY_MODE_UNGRAB) return;
    if (event.detail == XCB_NOTIFY_DETAIL_INFERIOR) return;
    if (!tray_ || !tray_->byWindow(event.event)) return;
    pointer_ = {event.root_x, event.root_y};
    emit(pointerEvent(InputEvent::Kind::PointerLeave, event.event, pointer_));
}

InputEvent X11Display::pointerEvent(InputEvent::Kind kind, xcb_window_t xid, Point at, int button) {
    const Tray::Icon* icon = tray_->byWindow(xid);
    const TrayIconRef onIcon = icon ? TrayIconRef{icon->owner, icon->id} : TrayIconRef{};
    const PointerTarget target = icon ? PointerTarget(onIcon) : PointerTarget(windowAt(xid, at));
    switch (kind) {
        case InputEvent::Kind::ButtonDown: return InputEvent::buttonDown(button, at, target);
        case InputEvent::Kind::ButtonUp: return InputEvent::buttonUp(button, at, target);
        case InputEvent::Kind::ButtonDoubleClick: return InputEvent::buttonDoubleClick(button, at, target);
        case InputEvent::Kind::PointerLeave: return InputEvent::pointerLeave(at, onIcon);  // tray icons alone
        default: return InputEvent::pointerMove(at, target);
    }
}

// The window under the point: the one the event came to, unless a grab sent it there from
// elsewhere; then a popup before any other window that holds the point.
WindowId X11Display::windowAt(xcb_window_t xid, Point at) {
    for (auto& [id, window] : windows_)
        if (window.xid == xid && window.info.rect.contains(at)) return id;
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& [id, window] : windows_) {
            const bool popup = window.info.role == WindowRole::PopupMenu;
            if (window.viewable && popup == (pass == 0) && window.info.rect.contains(at)) return id;
        }
    }
    return 0;
}

}  // namespace host::x11
