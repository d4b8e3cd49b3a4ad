/*
 * Rebuilds who holds which grab from a recorded copy of the server's traffic. One connection
 * manages the RECORD context and makes round trips, while the other carries the recorded stream,
 * since its enable request is answered for as long as the context runs. Each query first drains
 * that stream into a set of key grabs and a state per client, then answers from these. A key grab
 * counts at once and is taken back on an error, an active grab counts only when its reply reports
 * success, so the records have to be taken in the order they come.
 */
#include "host/x11/testing/grab_watch.h"

#include <poll.h>
#include <xcb/record.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply: RECORD answers its one request many times

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace host::x11::testing {
namespace {

// Categories of recorded data (RECORD extension protocol).
enum Category : uint8_t { kFromServer = 0, kFromClient = 1, kClientDied = 3, kStartOfData = 4 };
constexpr uint8_t kBadAccess = 10;
// The protocol's AnyKey: a grab or ungrab that names it covers all key codes.
constexpr xcb_keycode_t kAnyKey = 0;

// The low byte comes first, so 0x34 0x12 reads as 0x1234. Recorded requests keep their client's
// byte order, which has to be little-endian here.
uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t longWord(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

}  // namespace

GrabWatch::GrabWatch(const std::string& display) {
    control_ = xcb_connect(display.c_str(), nullptr);
    data_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(control_) || xcb_connection_has_error(data_))
        throw std::runtime_error("grab watch cannot connect to " + display);
    const xcb_query_extension_reply_t* record = xcb_get_extension_data(control_, &xcb_record_id);
    if (!record || !record->present) throw std::runtime_error("the X server has no RECORD extension");
    std::free(xcb_record_query_version_reply(control_, xcb_record_query_version(control_, 1, 13), nullptr));

    context_ = xcb_generate_id(control_);
    xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
    xcb_record_range_t range{};
    range.core_requests = {XCB_GRAB_POINTER, XCB_UNGRAB_KEY};  // 26..34: every grab and ungrab
    // Of the requests in this range only these two have replies, so nothing else comes with them.
    range.core_replies = {XCB_GRAB_POINTER, XCB_GRAB_KEYBOARD};
    range.errors = {kBadAccess, kBadAccess};
    range.client_died = 1;
    // The checked form waits for the server's verdict, so the context exists before the other
    // connection enables it.
    xcb_generic_error_t* error =
        xcb_request_check(control_, xcb_record_create_context_checked(control_, context_, 0, 1, 1, &clients, &range));
    std::free(error);
    if (error) throw std::runtime_error("the X server refused a RECORD context");
    // The sequence number is kept because further replies to this one request are asked for by it.
    sequence_ = xcb_record_enable_context(data_, context_).sequence;
    xcb_flush(data_);

    // Recording has begun once StartOfData comes: a client that connects after it is seen whole.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* failed = nullptr;
        // The call also succeeds when the request has failed, so the reply pointer is tested as
        // well.
        if (xcb_poll_for_reply(data_, sequence_, &reply, &failed) && reply) {
            const uint8_t category = static_cast<xcb_record_enable_context_reply_t*>(reply)->category;
            std::free(reply);
            if (category == kStartOfData) return;
            continue;
        }
        std::free(failed);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd fd{xcb_get_file_descriptor(data_), POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, int(left.count())) <= 0 || xcb_connection_has_error(data_))
            throw std::runtime_error("RECORD never started");
    }
}

// The round trip makes sure the server has disabled and freed the context before the connections
// close.
GrabWatch::~GrabWatch() {
    if (context_) {
        xcb_record_disable_context(control_, context_);
        xcb_record_free_context(control_, context_);
        std::free(xcb_get_input_focus_reply(control_, xcb_get_input_focus(control_), nullptr));
    }
    xcb_disconnect(data_);
    xcb_disconnect(control_);
}

int GrabWatch::descriptor() const { return xcb_get_file_descriptor(data_); }

// Wildcards are matched on the grab's side: a grab of key 38 with any modifiers answers yes for 38
// with 0 and for 38 with 4.
bool GrabWatch::keyGrabbed(xcb_keycode_t key, uint16_t modifiers) {
    update();
    for (const KeyGrab& grab : keyGrabs_)
        if ((grab.key == key || grab.key == kAnyKey) &&
            (grab.modifiers == modifiers || grab.modifiers == XCB_MOD_MASK_ANY))
            return true;
    return false;
}

// A client without a keyboard grab has 0 here, so the window must be a real id.
bool GrabWatch::keyboardGrabbedBy(xcb_window_t window) {
    update();
    for (const auto& [client, state] : clients_)
        if (state.keyboard == window) return true;
    return false;
}

bool GrabWatch::pointerGrabbedBy(xcb_window_t window) {
    update();
    for (const auto& [client, state] : clients_)
        if (state.pointer == window) return true;
    return false;
}

bool GrabWatch::pointerGrabbed() {
    update();
    for (const auto& [client, state] : clients_)
        if (state.pointer != 0) return true;
    return false;
}

// The server hands recorded data out only when it flushes output to some client: a round trip
// of our own makes it, and the data is on its way before our reply.
void GrabWatch::update() {
    std::free(xcb_get_input_focus_reply(control_, xcb_get_input_focus(control_), nullptr));
    void* raw = nullptr;
    xcb_generic_error_t* error = nullptr;
    while (xcb_poll_for_reply(data_, sequence_, &raw, &error) && raw) {
        auto* reply = static_cast<xcb_record_enable_context_reply_t*>(raw);
        const uint8_t* data = xcb_record_enable_context_data(reply);
        const int length = xcb_record_enable_context_data_length(reply);
        if (reply->category == kFromClient) takeRequests(reply->xid_base, data, length);
        if (reply->category == kFromServer) takeFromServer(reply->xid_base, data, length);
        if (reply->category == kClientDied) {
            // A client's grabs end with its connection and no ungrab request is recorded for them,
            // so they are dropped here.
            std::erase_if(keyGrabs_, [&](const KeyGrab& grab) { return grab.client == reply->xid_base; });
            clients_.erase(reply->xid_base);
        }
        std::free(raw);
    }
    std::free(error);
}

// One client's requests back to back, each as long as its length field says.
void GrabWatch::takeRequests(uint32_t client, const uint8_t* data, int length) {
    ClientState& state = clients_[client];
    for (int size = 0; length >= 4; data += size, length -= size) {
        // The length field counts units of four bytes, header included: 4 means 16 bytes, the size
        // of a GrabKey.
        size = word(data + 2) * 4;
        // A size of 0 would keep the loop in place, and one beyond the data would read past the
        // record.
        if (size < 4 || size > length) return;
        switch (data[0]) {
            case XCB_GRAB_KEY:
                // GrabKey has no reply and succeeds silently, so the grab is entered now and
                // remembered in case an error follows.
                state.lastGrabRequest = XCB_GRAB_KEY;
                state.lastKeyGrab = {client, longWord(data + 4), data[10], word(data + 8)};
                keyGrabs_.insert(state.lastKeyGrab);
                break;
            case XCB_UNGRAB_KEY: {
                const xcb_window_t window = longWord(data + 4);
                const xcb_keycode_t key = data[1];
                const uint16_t modifiers = word(data + 8);
                // Only the same client's grabs on the same window go. Key 0 with any modifiers
                // clears all of those at once.
                std::erase_if(keyGrabs_, [&](const KeyGrab& grab) {
                    return grab.client == client && grab.window == window && (key == kAnyKey || grab.key == key) &&
                           (modifiers == XCB_MOD_MASK_ANY || grab.modifiers == modifiers);
                });
                break;
            }
            // Both requests have the window at the same offset. The reply doesn't repeat it, so it
            // waits here for a success.
            case XCB_GRAB_POINTER:
            case XCB_GRAB_KEYBOARD:
                state.lastGrabRequest = data[0];
                state.pendingWindow = longWord(data + 4);
                break;
            case XCB_UNGRAB_POINTER:
                state.pointer = 0;
                break;
            case XCB_UNGRAB_KEYBOARD:
                state.keyboard = 0;
                break;
            default:
                break;
        }
    }
}

// A request's reply or error comes right after it, before the client's next request is read:
// it answers the client's last grab request.
void GrabWatch::takeFromServer(uint32_t client, const uint8_t* data, int length) {
    ClientState& state = clients_[client];
    for (int size = 0; length >= 32; data += size, length -= size) {
        const bool reply = data[0] == 1;
        // Errors are 32 bytes, and a reply adds four bytes for each unit of its length field.
        size = 32 + (reply ? int(longWord(data + 4)) * 4 : 0);
        // Byte 1 of a grab reply is its status. A refused grab leaves what the client already held
        // unchanged.
        if (reply && data[1] == XCB_GRAB_STATUS_SUCCESS) {
            if (state.lastGrabRequest == XCB_GRAB_POINTER) state.pointer = state.pendingWindow;
            if (state.lastGrabRequest == XCB_GRAB_KEYBOARD) state.keyboard = state.pendingWindow;
        }
        // In an error, byte 1 is the code and byte 10 the request it answers, so a refused button
        // grab doesn't remove a key grab.
        if (!reply && data[0] == 0 && data[1] == kBadAccess && data[10] == XCB_GRAB_KEY)
            keyGrabs_.erase(state.lastKeyGrab);
    }
}

}  // namespace host::x11::testing
