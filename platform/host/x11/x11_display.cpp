#include "host/x11/x11_display.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "host/x11/connection.h"
#include "host/x11/hot_keys.h"
#include "host/x11/keyboard_map.h"
#include "host/x11/pixels.h"
#include "host/x11/tray.h"

namespace host::x11 {

X11Display::X11Display(EventLoop& loop, std::string programName, std::string displayName)
    : loop_(loop), programName_(std::move(programName)), requestedName_(std::move(displayName)) {}

X11Display::~X11Display() {
    if (loopSource_) loop_.remove(loopSource_);
}

Connection& X11Display::connection() {
    if (!connection_) {
        connection_ = std::make_unique<Connection>(requestedName_);
        keyboard_ = std::make_unique<KeyboardMap>(*connection_);
        hotKeys_ = std::make_unique<HotKeys>(*connection_, *keyboard_);
        pixels_ = std::make_unique<Pixels>(*connection_);
        tray_ = std::make_unique<Tray>(*connection_, *pixels_);
        // MANAGER messages (a tray starting) come to the root window with this mask.
        const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &rootMask);
        // What was asked goes out before every wait; what the server sent is read in nextInput.
        const int fd = xcb_get_file_descriptor(connection_->get());
        loopSource_ = loop_.add(EventLoop::Source{
            [this, fd](std::vector<pollfd>& fds, std::optional<Millis>&) {
                xcb_flush(connection_->get());
                fds.push_back(pollfd{fd, POLLIN, 0});
            },
            [this, fd](const std::vector<pollfd>& fds) {
                for (const pollfd& p : fds)
                    if (p.fd == fd && p.revents) readable_ = true;
            },
            {}});
    }
    return *connection_;
}

bool X11Display::usable() const { return connection_ && !connection_->broken(); }

std::string X11Display::displayName() const { return connection_ ? connection_->name() : std::string(); }

X11Display::TopLevel* X11Display::find(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
}

X11Display::TopLevel* X11Display::findX(xcb_window_t xid) {
    for (auto& [id, window] : windows_)
        if (window.xid == xid) return &window;
    return nullptr;
}

xcb_window_t X11Display::xWindowOf(WindowId id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? 0 : it->second.xid;
}

xcb_window_t X11Display::trayIconWindowOf(WindowId id, unsigned trayId) const {
    const Tray::Icon* icon = tray_ ? tray_->find(id, trayId) : nullptr;
    return icon ? icon->window : 0;
}

Rect X11Display::screen() {
    const xcb_screen_t& s = connection().screen();
    if (screenSize_.width() == 0) screenSize_ = {0, 0, s.width_in_pixels, s.height_in_pixels};
    return screenSize_;
}

Millis X11Display::now() { return EventLoop::steadyMillis(); }

// Waits only in the program's loop, until the deadline. Everything xcb has already read is
// handled first, since poll cannot see it. A wait that another source ended (the bus, a deadline
// of the desktop layer) answers nothing, so that whoever asked can look at what it made.
std::optional<InputEvent> X11Display::nextInput(std::optional<Millis> deadline) {
    connection();
    for (;;) {
        if (!events_.empty()) {
            InputEvent event = events_.front();
            events_.pop_front();
            return event;
        }
        if (disconnected_ || connection_->broken()) {
            // The program ends on this event; the user learns why here, once.
            if (!std::exchange(disconnected_, true))
                std::fprintf(stderr, "%s: lost the connection to display '%s'\n", programName_.c_str(),
                             connection_->name().c_str());
            return InputEvent::disconnected();
        }
        drainQueued();
        if (!events_.empty() || connection_->broken()) continue;
        xcb_flush(connection_->get());
        if (deadline && *deadline <= now()) return std::nullopt;
        // What arrived is read on the next turn; a closed socket shows as a broken connection,
        // and so does a failed poll.
        readable_ = false;
        if (loop_.waitOnce(deadline) && !readable_) return std::nullopt;
    }
}

void X11Display::drainQueued() {
    for (;;) {
        xcb_generic_event_t* raw = nullptr;
        if (!peeked_.empty()) {
            raw = peeked_.front().release();
            peeked_.pop_front();
        } else {
            raw = xcb_poll_for_event(connection_->get());  // reads the socket without blocking
        }
        if (!raw) break;
        Owned<xcb_generic_event_t> event{raw};
        handle(event.get());
    }
    flushDeactivation();
}

namespace {

// Keys, buttons, pointer motion and focus changes: what a person does at the keyboard and mouse.
bool isUserInput(uint8_t type) {
    switch (type) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY:
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY:
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT:
            return true;
        default:
            return false;
    }
}

}  // namespace

void X11Display::handle(xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & ~0x80;
    // Any client may SendEvent a key or a click to any window; only what came through the server's
    // input path (the user, or XTEST acting for one) is input. Sent client messages and the sent
    // ConfigureNotify a window manager owes us (ICCCM 4.1.5) stay.
    const bool sent = event->response_type & 0x80;
    if (sent && isUserInput(type)) return;
    switch (type) {
        case XCB_KEY_PRESS:
            return handleKey(*reinterpret_cast<xcb_key_press_event_t*>(event), true);
        case XCB_KEY_RELEASE:
            return handleKey(*reinterpret_cast<xcb_key_release_event_t*>(event), false);
        case XCB_BUTTON_PRESS:
            return handleButton(*reinterpret_cast<xcb_button_press_event_t*>(event), true);
        case XCB_BUTTON_RELEASE:
            return handleButton(*reinterpret_cast<xcb_button_release_event_t*>(event), false);
        case XCB_MOTION_NOTIFY:
            return handleMotion(*reinterpret_cast<xcb_motion_notify_event_t*>(event));
        case XCB_LEAVE_NOTIFY:
            return handleLeave(*reinterpret_cast<xcb_leave_notify_event_t*>(event));
        case XCB_FOCUS_IN:
            return handleFocus(*reinterpret_cast<xcb_focus_in_event_t*>(event), true);
        case XCB_FOCUS_OUT:
            return handleFocus(*reinterpret_cast<xcb_focus_out_event_t*>(event), false);
        case XCB_EXPOSE: {
            const auto& e = *reinterpret_cast<xcb_expose_event_t*>(event);
            if (TopLevel* window = findX(e.window)) {
                repaint(*window, Rect{e.x, e.y, e.x + e.width, e.y + e.height});
            } else if (e.count == 0) {
                tray_->exposed(e.window);
            }
            return;
        }
        case XCB_CONFIGURE_NOTIFY:
            return handleConfigure(*reinterpret_cast<xcb_configure_notify_event_t*>(event));
        case XCB_MAP_NOTIFY:
            return handleMap(reinterpret_cast<xcb_map_notify_event_t*>(event)->window, true);
        case XCB_UNMAP_NOTIFY:
            return handleMap(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window, false);
        case XCB_DESTROY_NOTIFY:
            return tray_->destroyed(*reinterpret_cast<xcb_destroy_notify_event_t*>(event));
        case XCB_REPARENT_NOTIFY:
            return tray_->reparented(*reinterpret_cast<xcb_reparent_notify_event_t*>(event));
        case XCB_CLIENT_MESSAGE:
            return handleClientMessage(*reinterpret_cast<xcb_client_message_event_t*>(event));
        case XCB_PROPERTY_NOTIFY:
            return handleProperty(*reinterpret_cast<xcb_property_notify_event_t*>(event));
        case XCB_MAPPING_NOTIFY:
            if (keyboard_->refresh(reinterpret_cast<xcb_mapping_notify_event_t*>(event)))
                hotKeys_->regrabAll();
            return;
        default:
            if (connection_->isKeyboardMapChange(*event)) {
                keyboard_->forget();
                hotKeys_->regrabAll();
            }
            return;  // errors of requests whose window another client destroyed, and the rest
    }
}

void X11Display::handleMap(xcb_window_t xid, bool mapped) {
    TopLevel* window = findX(xid);
    if (!window) return;
    window->viewable = mapped;
    if (mapped && window->focusWanted) focus(*window);
}

// Where a window manager (or our own request) put the window; only a place the program did not
// ask for is news to it.
void X11Display::handleConfigure(const xcb_configure_notify_event_t& event) {
    if (event.window == connection_->root()) {
        screenSize_ = {0, 0, event.width, event.height};  // the screen was resized (RandR)
        return;
    }
    tray_->configured(event);
    auto it = windows_.begin();
    for (; it != windows_.end() && it->second.xid != event.window; ++it) {}
    if (it == windows_.end()) return;
    Point origin{event.x, event.y};
    if (!(event.response_type & 0x80)) {
        // A real event is relative to the parent, which is a manager's frame when reparented.
        xcb_connection_t* c = connection_->get();
        Owned<xcb_translate_coordinates_reply_t> moved{xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, event.window, connection_->root(), 0, 0), nullptr)};
        if (moved) origin = {moved->dst_x, moved->dst_y};
    }
    const Rect placed{origin.x, origin.y, origin.x + event.width, origin.y + event.height};
    if (placed == it->second.info.rect) return;
    it->second.info.rect = placed;
    emit(InputEvent::configured(it->first, placed));
}

void X11Display::handleClientMessage(const xcb_client_message_event_t& event) {
    const Atoms& atoms = connection_->atoms();
    if (event.type == atoms.MANAGER && event.data.data32[1] == atoms.trayManagerSelection) {
        tray_->trayAppeared();
        return;
    }
    if (event.type != atoms.WM_PROTOCOLS || event.data.data32[0] != atoms.WM_DELETE_WINDOW) return;
    for (auto& [id, window] : windows_) {
        if (window.xid != event.window) continue;
        emit(InputEvent::closeRequest(id));
    }
}

// ICCCM WM_STATE and EWMH _NET_WM_STATE_HIDDEN: a window manager iconified or restored us.
void X11Display::handleProperty(const xcb_property_notify_event_t& event) {
    const Atoms& atoms = connection_->atoms();
    if (event.atom != atoms.WM_STATE && event.atom != atoms._NET_WM_STATE) return;
    for (auto& [id, window] : windows_) {
        if (window.xid != event.window) continue;
        const std::vector<uint32_t> wmState = connection_->cardinalProperty(window.xid, atoms.WM_STATE);
        const std::vector<uint32_t> netState = connection_->cardinalProperty(window.xid, atoms._NET_WM_STATE);
        constexpr uint32_t kIconicState = 3;
        bool iconic = !wmState.empty() && wmState[0] == kIconicState;
        for (uint32_t state : netState) iconic = iconic || state == atoms._NET_WM_STATE_HIDDEN;
        if (iconic == window.iconic) return;
        window.iconic = iconic;
        window.info.minimized = iconic;
        emit(iconic ? InputEvent::minimized(id) : InputEvent::restored(id));
        return;
    }
}

}  // namespace host::x11
