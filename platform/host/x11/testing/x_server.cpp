#include "host/x11/testing/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb_image.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "host/x11/connection.h"
#include "host/x11/x11_display.h"

extern char** environ;

namespace host::x11::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without end.
int millisLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}


}  // namespace

pid_t spawnProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   const std::string& output, int passFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Standard error becomes a copy of standard output, so the file must be opened on 1 first.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The copy on 3 loses close-on-exec, so a descriptor opened with that flag still reaches the
    // program under this number.
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // Names are compared up to and including the equals sign: DISPLAY=:5 replaces DISPLAY=:0
        // but leaves DISPLAYS=x alone.
        for (const std::string& mine : environment)
            replaced |= entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    // These arrays point into the strings of argv and env, so env has to be complete before its
    // addresses are taken.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value, not errno. The program is looked up in PATH.
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    return pid;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& display, int passFd)
    : pid_(spawnProgram(argv, display.empty() ? std::vector<std::string>{} : std::vector<std::string>{"DISPLAY=" + display},
                        "/dev/null", passFd)) {}

// The child held so far is ended first, and the other object gives up its pid so that only one of
// them ends the new child.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    stop();
    pid_ = other.pid_;
    other.pid_ = 0;
    return *this;
}

void ChildProcess::stop() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    // This reaps the child and has no time limit, so the program must end on SIGTERM.
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

XServer::XServer() {
    int fds[2];
    // Close-on-exec keeps both ends out of the server, except for the write end passed on as
    // descriptor 3.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    process_ = ChildProcess({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "", fds[1]);
    // With our write end closed, the read below sees the end of the pipe if the server exits
    // early, instead of waiting out the deadline.
    close(fds[1]);
    std::string number;
    const auto end = Clock::now() + std::chrono::seconds(20);
    pollfd fd{fds[0], POLLIN, 0};
    // The server picks a free display and writes its number with a newline, possibly in pieces.
    // Reading "99\n" gives the name ":99".
    while (number.find('\n') == std::string::npos && poll(&fd, 1, millisLeft(end)) > 0) {
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, std::size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) throw std::runtime_error("Xvfb did not start");
    name_ = ":" + number.substr(0, number.find('\n'));
}

Probe::Probe(const std::string& display) {
    c_ = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(c_)) throw std::runtime_error("probe cannot connect to " + display);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    symbols_ = xcb_key_symbols_alloc(c_);
}

Probe::~Probe() {
    xcb_key_symbols_free(symbols_);
    xcb_disconnect(c_);
}

xcb_atom_t Probe::atom(const std::string& name) {
    Owned<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(name.size()), name.c_str()), nullptr)};
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Events are dropped here and serve only to wake the wait. Data on alsoOn is not read, so the
// condition has to consume it, or poll returns at once each turn.
bool Probe::waitUntil(const std::function<bool()>& condition, int ms, int alsoOn) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (condition()) return true;
        xcb_flush(c_);
        // Events that came in with the condition's replies wait in xcb's queue, where poll cannot
        // see them: any event means checking again before waiting.
        bool arrived = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            std::free(e);
            arrived = true;
        }
        if (arrived) continue;
        pollfd fds[] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {alsoOn, POLLIN, 0}};
        // After a timeout the condition gets one last look, for a change that brought no event.
        if (millisLeft(end) == 0 || poll(fds, alsoOn < 0 ? 1 : 2, millisLeft(end)) <= 0) return condition();
    }
}

// DAMAGE reports every drawing into the window as an event, so the wait wakes for each one.
bool Probe::waitForPixels(xcb_window_t window, const std::function<bool()>& condition, int ms) {
    // DAMAGE expects the client to announce its version before it makes other requests.
    std::free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
    const xcb_damage_damage_t damage = xcb_generate_id(c_);
    // At the raw level each drawing is reported without the damage having to be subtracted in
    // between.
    xcb_damage_create(c_, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    const bool met = waitUntil(condition, ms);
    xcb_damage_destroy(c_, damage);
    xcb_flush(c_);
    return met;
}

// Events that don't match are dropped, as are those an earlier waitUntil took, so call this before
// any other wait that could swallow the event.
bool Probe::waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& match, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    xcb_flush(c_);
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            const bool matched = match(*e);
            std::free(e);
            if (matched) return true;
        }
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        if (millisLeft(end) == 0 || poll(&fd, 1, millisLeft(end)) <= 0) return false;
    }
}

// The mask replaces this client's earlier one on the window; other clients keep theirs. After the
// sync, whatever happens next is reported.
void Probe::selectEvents(xcb_window_t window, uint32_t mask) {
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
    sync();
}

bool Probe::viewable(xcb_window_t window) {
    Owned<xcb_get_window_attributes_reply_t> reply{
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr)};
    // Viewable means that the window and all its ancestors are mapped, not just the window itself.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t Probe::parent(xcb_window_t window) {
    Owned<xcb_query_tree_reply_t> reply{xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr)};
    return reply ? reply->parent : 0;
}

std::vector<xcb_window_t> Probe::children(xcb_window_t window) {
    Owned<xcb_query_tree_reply_t> reply{xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr)};
    if (!reply) return {};
    const xcb_window_t* first = xcb_query_tree_children(reply.get());
    return {first, first + xcb_query_tree_children_length(reply.get())};
}

bool Probe::overrideRedirect(xcb_window_t window) {
    Owned<xcb_get_window_attributes_reply_t> reply{
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr)};
    return reply && reply->override_redirect;
}

std::vector<xcb_window_t> Probe::dockedIcons() {
    std::vector<xcb_window_t> icons;
    std::function<void(xcb_window_t)> walk = [&](xcb_window_t window) {
        for (xcb_window_t child : children(window)) {
            // Direct children of the root are passed over: an icon that still sits there has not
            // been taken in by a tray.
            if (window != root_ && !cardinalProperty(child, "_XEMBED_INFO").empty() && viewable(child))
                icons.push_back(child);
            walk(child);
        }
    };
    walk(root_);
    return icons;
}

// The position is relative to the parent, and right and bottom are exclusive: a 16 by 16 window at
// 5,6 gives 5,6,21,22.
Rect Probe::geometry(xcb_window_t window) {
    Owned<xcb_get_geometry_reply_t> reply{xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr)};
    if (!reply) return {};
    return {reply->x, reply->y, reply->x + reply->width, reply->y + reply->height};
}

Point Probe::rootOrigin(xcb_window_t window) {
    Owned<xcb_translate_coordinates_reply_t> reply{
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr)};
    return reply ? Point{reply->dst_x, reply->dst_y} : Point{};
}

std::string Probe::stringProperty(xcb_window_t window, const std::string& name) {
    Owned<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr)};
    // A missing property has format 0, so it reads as empty, like one whose items are not bytes.
    // The request's 4096 counts four-byte units, so at most 16384 bytes come back.
    if (!reply || reply->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       std::size_t(xcb_get_property_value_length(reply.get())));
}

// A length of 0 fetches the type without the value; a missing property gives None.
xcb_atom_t Probe::propertyType(xcb_window_t window, const std::string& name) {
    Owned<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr)};
    return reply ? reply->type : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<uint32_t> Probe::cardinalProperty(xcb_window_t window, const std::string& name) {
    Owned<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 20), nullptr)};
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and each item takes four on the wire, so 8 bytes are two values.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

xcb_window_t Probe::trayOwner() {
    Owned<xcb_get_selection_owner_reply_t> reply{
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom("_NET_SYSTEM_TRAY_S0")), nullptr)};
    return reply ? reply->owner : 0;
}

xcb_window_t Probe::inputFocus() {
    Owned<xcb_get_input_focus_reply_t> reply{xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)};
    return reply ? reply->focus : 0;
}

Image Probe::pixels(xcb_window_t window, Rect area) {
    Image out;
    xcb_image_t* got = xcb_image_get(c_, window, int16_t(area.left), int16_t(area.top), uint16_t(area.width()),
                                     uint16_t(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP);
    // The server refuses an area that isn't wholly on a viewable window; the image is then empty,
    // with no pixels to compare.
    if (!got) return out;
    out.width = area.width();
    out.height = area.height();
    // The top byte of a 24-bit pixel carries no colour, so it is set to opaque: 0x00123456 becomes
    // 0xFF123456.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels.push_back(0xFF000000u | (xcb_image_get_pixel(got, uint32_t(x), uint32_t(y)) & 0xFFFFFF));
    xcb_image_destroy(got);
    return out;
}

// The first of the key codes that produce the symbol is used, or 0 if none does. The list is
// allocated for the caller, who frees it.
xcb_keycode_t Probe::keycode(xcb_keysym_t keysym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    return code;
}

// XTEST input passes through the server like a real device's, so grabs and focus decide who
// receives it, unlike the events of sendInput.
void Probe::key(xcb_keysym_t keysym, bool press) {
    xcb_test_fake_input(c_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
    sync();
}

void Probe::tap(xcb_keysym_t keysym) {
    key(keysym, true);
    key(keysym, false);
}

void Probe::moveTo(Point at) {
    // A detail of 0 makes the coordinates absolute, measured from the root's corner.
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(at.x), int16_t(at.y), 0);
    sync();
}

void Probe::button(int number, bool press) {
    xcb_test_fake_input(c_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(number), XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    sync();
}

// Delivers a made-up event straight to the target, past focus and grabs, marked by the server as
// sent. The point is in root coordinates: with the target at 100,50, the point 110,70 becomes
// 10,20 in the event. Focus events use neither detail, state nor point.
void Probe::sendInput(xcb_window_t target, uint8_t type, uint8_t detail, uint16_t state, Point at) {
    const Point origin = rootOrigin(target);
    char event[32] = {};
    if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
        auto& focus = *reinterpret_cast<xcb_focus_in_event_t*>(event);
        focus.response_type = type;
        focus.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        focus.event = target;
        focus.mode = XCB_NOTIFY_MODE_NORMAL;
    } else {
        // Key, button, motion and crossing events share this layout up to the state.
        auto& input = *reinterpret_cast<xcb_key_press_event_t*>(event);
        input.response_type = type;
        input.detail = detail;
        input.root = root_;
        input.event = target;
        input.root_x = int16_t(at.x);
        input.root_y = int16_t(at.y);
        input.event_x = int16_t(at.x - origin.x);
        input.event_y = int16_t(at.y - origin.y);
        input.state = state;
        input.same_screen = 1;
        if (type == XCB_ENTER_NOTIFY || type == XCB_LEAVE_NOTIFY) {
            // A crossing event's mode lies on the byte where same_screen was just set, so it has
            // to be written after the common part.
            auto& crossing = *reinterpret_cast<xcb_leave_notify_event_t*>(event);
            crossing.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
            crossing.mode = XCB_NOTIFY_MODE_NORMAL;
            crossing.same_screen_focus = 1;
        }
    }
    // An empty mask sends to the window's creator; the root's goes to whoever listens there.
    const uint32_t mask = target == root_ ? XCB_EVENT_MASK_STRUCTURE_NOTIFY : XCB_EVENT_MASK_NO_EVENT;
    xcb_send_event(c_, 0, target, mask, event);
    sync();
}

// The server handles a client's requests in order, so this reply means that all earlier ones are
// done.
void Probe::sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

ChildProcess startTray(const std::string& display, Probe& probe, const std::vector<std::string>& extra) {
    // A tray announces itself with MANAGER on the root (freedesktop system tray): listen first.
    probe.selectEvents(probe.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    std::vector<std::string> argv{"trayer"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // The owner is noted before the start, so a tray that was already there is not taken for the
    // new one.
    const xcb_window_t before = probe.trayOwner();
    ChildProcess tray(argv, display);
    if (!probe.waitUntil([&] { return probe.trayOwner() != 0 && probe.trayOwner() != before; }))
        throw std::runtime_error("trayer did not take the tray selection");
    return tray;
}

std::optional<InputEvent> nextMatching(Display& display, const std::function<bool(const InputEvent&)>& match,
                                       int ms) {
    const Millis end = display.now() + ms;
    while (display.now() < end) {
        std::optional<InputEvent> event = display.nextInput(end);
        if (event && match(*event)) return event;
        if (event && event->kind() == InputEvent::Kind::Disconnected) return std::nullopt;
    }
    return std::nullopt;
}

bool serveUntil(Display& display, const std::function<bool()>& condition, int ms) {
    // The condition is read through another client, so the display is served in short turns.
    constexpr int kTurnMillis = 20;
    const Millis end = display.now() + ms;
    while (!condition()) {
        if (display.now() >= end) return false;
        display.nextInput(std::min(end, display.now() + kTurnMillis));
    }
    return true;
}

}  // namespace host::x11::testing
