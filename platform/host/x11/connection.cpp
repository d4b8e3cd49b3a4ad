#include "host/x11/connection.h"

// xkb.h names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstring>

#include "host/display.h"

namespace host::x11 {

Connection::Connection(const std::string& displayName) {
    const char* env = std::getenv("DISPLAY");
    name_ = !displayName.empty() ? displayName : env ? env : "";
    // xcb would fail with no name and no DISPLAY too, but the user learns more from the reason.
    if (name_.empty()) throw DisplayUnavailable("cannot open display: DISPLAY is not set");
    connection_ = xcb_connect(name_.c_str(), &screenNumber_);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        throw DisplayUnavailable("cannot open display '" + name_ + "'");
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber_ && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection_);
        throw DisplayUnavailable("cannot open display '" + name_ + "': no such screen");
    }
    screen_ = it.data;
    atoms_.intern(connection_, screenNumber_);
    askForDetectableAutoRepeat();
}

// X repeats a held key as a release and a press. With XKB's detectable auto-repeat the server
// sends the presses alone and one release when the key is let go, as Windows does; a server
// without XKB keeps the pairs, which the display's own filter takes apart (isAutoRepeatRelease).
// Nothing waits for the answers: the server takes the requests in order. An XKB client hears of a
// new keyboard map by XKB's own events, which it selects here.
void Connection::askForDetectableAutoRepeat() {
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection_, &xcb_xkb_id);
    if (!xkb || !xkb->present) return;
    xkbFirstEvent_ = xkb->first_event;
    xcb_discard_reply(connection_, xcb_xkb_use_extension(connection_, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION).sequence);
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_discard_reply(connection_,
                      xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0).sequence);
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    const uint16_t parts = XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
    xcb_xkb_select_events(connection_, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, parts, parts, nullptr);
}

bool Connection::isKeyboardMapChange(const xcb_generic_event_t& event) const {
    if (!xkbFirstEvent_ || (event.response_type & 0x7F) != xkbFirstEvent_) return false;
    const uint8_t xkbType = event.pad0;  // every XKB event says its kind in its second byte
    return xkbType == XCB_XKB_MAP_NOTIFY || xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY;
}

Connection::~Connection() { xcb_disconnect(connection_); }

// The length asked for counts 4-byte units, so at most 16 KiB come back and a longer value is cut
// there. A missing property has format 0 and so gives an empty string, as does a failed request.
std::string Connection::stringProperty(xcb_window_t window, xcb_atom_t property) const {
    xcb_get_property_cookie_t cookie =
        xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    Owned<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection_, cookie, nullptr)};
    if (!reply || reply->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

std::vector<uint32_t> Connection::cardinalProperty(xcb_window_t window, xcb_atom_t property) const {
    xcb_get_property_cookie_t cookie =
        xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 20);
    Owned<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection_, cookie, nullptr)};
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 12 bytes are three items. The values are copied out because
    // the reply is freed on return.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

void Connection::setString(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                           const std::string& value) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<uint32_t>(value.size()), value.data());
}

// An empty list removes the property instead of storing one with no items.
void Connection::setCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                              const std::vector<uint32_t>& values) {
    if (values.empty()) {
        xcb_delete_property(connection_, window, property);
        return;
    }
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<uint32_t>(values.size()), values.data());
}

void Connection::sendClientMessage(xcb_window_t destination, xcb_window_t window, xcb_atom_t type,
                                   const uint32_t (&data)[5], uint32_t eventMask) {
    xcb_client_message_event_t event;
    // Clears the fields not set below, so that no stray stack bytes go out with the event.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    // data is a reference to an array, so sizeof gives all 20 bytes; a pointer parameter would
    // give only the pointer's size.
    std::memcpy(event.data.data32, data, sizeof data);
    // The request may sit in xcb's output buffer until a flush, so a caller that needs it sent at
    // once must flush.
    xcb_send_event(connection_, 0, destination, eventMask, reinterpret_cast<const char*>(&event));
}

}  // namespace host::x11
