// The display's input events (display.h): each kind made by its own constructor.
#include <cassert>

#include "host/display.h"

namespace host {

InputEvent InputEvent::key(Kind kind, unsigned vk, unsigned modifiers, WindowId window) {
    InputEvent e(kind);
    e.vk_ = vk;
    e.modifiers_ = modifiers;
    e.window_ = window;
    return e;
}

InputEvent InputEvent::pointer(Kind kind, int button, Point at, const PointerTarget& target) {
    InputEvent e(kind);
    e.button_ = button;
    e.at_ = at;
    e.window_ = target.window;
    e.onTrayIcon_ = target.onTrayIcon;
    e.trayId_ = target.trayId;
    return e;
}

InputEvent InputEvent::ofWindow(Kind kind, WindowId window) {
    InputEvent e(kind);
    e.window_ = window;
    return e;
}

InputEvent InputEvent::keyDown(unsigned vk, unsigned modifiers, WindowId window) {
    return key(Kind::KeyDown, vk, modifiers, window);
}
InputEvent InputEvent::keyUp(unsigned vk, unsigned modifiers, WindowId window) {
    return key(Kind::KeyUp, vk, modifiers, window);
}
InputEvent InputEvent::buttonDown(int button, Point at, PointerTarget target) {
    return pointer(Kind::ButtonDown, button, at, target);
}
InputEvent InputEvent::buttonUp(int button, Point at, PointerTarget target) {
    return pointer(Kind::ButtonUp, button, at, target);
}
InputEvent InputEvent::buttonDoubleClick(int button, Point at, PointerTarget target) {
    return pointer(Kind::ButtonDoubleClick, button, at, target);
}
InputEvent InputEvent::pointerMove(Point at, PointerTarget target) { return pointer(Kind::PointerMove, 0, at, target); }
InputEvent InputEvent::pointerLeave(Point at, TrayIconRef icon) { return pointer(Kind::PointerLeave, 0, at, icon); }

InputEvent InputEvent::closeRequest(WindowId window) { return ofWindow(Kind::CloseRequest, window); }
InputEvent InputEvent::hotKeyPressed(const HotKey& key) {
    InputEvent e = ofWindow(Kind::HotKey, key.window);
    e.hotKey_ = key;
    return e;
}
InputEvent InputEvent::configured(WindowId window, Rect rect) {
    InputEvent e = ofWindow(Kind::Configured, window);
    e.rect_ = rect;
    return e;
}
InputEvent InputEvent::activated(WindowId window) { return ofWindow(Kind::Activated, window); }
InputEvent InputEvent::deactivated(WindowId window) { return ofWindow(Kind::Deactivated, window); }
InputEvent InputEvent::minimized(WindowId window) { return ofWindow(Kind::Minimized, window); }
InputEvent InputEvent::restored(WindowId window) { return ofWindow(Kind::Restored, window); }
InputEvent InputEvent::disconnected() { return InputEvent(Kind::Disconnected); }

InputEvent InputEvent::released() const {
    assert((kind_ == Kind::KeyDown || kind_ == Kind::ButtonDown) && "only a press is released");
    InputEvent up = *this;
    up.kind_ = kind_ == Kind::KeyDown ? Kind::KeyUp : Kind::ButtonUp;
    return up;
}

InputEvent InputEvent::hitting(WindowId window) const {
    assert(isPointer() && !onTrayIcon_ && !window_ && "only a pointer event of no known window is placed");
    InputEvent placed = *this;
    placed.window_ = window;
    return placed;
}

bool InputEvent::isPointer() const {
    return kind_ == Kind::ButtonDown || kind_ == Kind::ButtonUp || kind_ == Kind::ButtonDoubleClick ||
           kind_ == Kind::PointerMove || kind_ == Kind::PointerLeave;
}

}  // namespace host
