// What the X11 tests run against: their own Xvfb and tray, started and stopped by process id,
// and a second client (the probe) that looks at the server and makes input through XTEST.
// Every wait is for an event or a property, bounded; none is a fixed sleep.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/display.h"

namespace host::x11 {
class X11Display;
}

namespace host::x11::testing {

// Generous: a wait ends as soon as what it waits for happens; only a failure takes this long.
constexpr int kWaitMillis = 15000;

// Starts a program with this process's environment changed by `environment` ("NAME=value"
// entries replace or add), its standard output and error appended to `output`, and passFd (when
// not negative) as its descriptor 3. Throws when it cannot start.
pid_t spawnProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   const std::string& output, int passFd = -1);

// A program started with posix_spawn (output discarded), ended by its pid.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const std::vector<std::string>& argv, const std::string& display, int passFd = -1);
    ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = 0; }
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess() { stop(); }
    void stop();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

// Xvfb on a display number of its own choosing (-displayfd).
class XServer {
public:
    XServer();
    const std::string& name() const { return name_; }
    void stop() { process_.stop(); }

private:
    ChildProcess process_;
    std::string name_;
};

class Probe {
public:
    explicit Probe(const std::string& display);
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    xcb_connection_t* get() const { return c_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const std::string& name);

    // Checks the condition after every event this client receives, and whenever alsoOn (a
    // descriptor, when not negative) becomes readable, for at most ms.
    bool waitUntil(const std::function<bool()>& condition, int ms = kWaitMillis, int alsoOn = -1);
    // The first event this client receives that matches, within ms.
    bool waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& match, int ms = kWaitMillis);
    // waitUntil for a condition on the window's pixels, checked again whenever it is drawn into.
    bool waitForPixels(xcb_window_t window, const std::function<bool()>& condition, int ms = kWaitMillis);
    void selectEvents(xcb_window_t window, uint32_t mask);

    bool viewable(xcb_window_t window);
    xcb_window_t parent(xcb_window_t window);
    std::vector<xcb_window_t> children(xcb_window_t window);  // bottom to top
    bool overrideRedirect(xcb_window_t window);
    // Tray icons (windows carrying _XEMBED_INFO) shown inside some window other than the root.
    std::vector<xcb_window_t> dockedIcons();
    Rect geometry(xcb_window_t window);  // relative to the parent
    Point rootOrigin(xcb_window_t window);
    std::string stringProperty(xcb_window_t window, const std::string& name);
    xcb_atom_t propertyType(xcb_window_t window, const std::string& name);  // XCB_ATOM_NONE: not set
    std::vector<uint32_t> cardinalProperty(xcb_window_t window, const std::string& name);
    xcb_window_t trayOwner();
    xcb_window_t inputFocus();
    Image pixels(xcb_window_t window, Rect area);

    // XTEST input, in the order given, done by the server when the call returns: a flushed request
    // alone may be lost when the probe disconnects right after it.
    xcb_keycode_t keycode(xcb_keysym_t keysym);
    void key(xcb_keysym_t keysym, bool press);
    void tap(xcb_keysym_t keysym);
    void moveTo(Point at);
    void button(int number, bool press);
    // What any client may do: SendEvent of a key, button, motion, crossing or focus event (type)
    // to the window, at a point on the screen. Done by the server when the call returns.
    void sendInput(xcb_window_t target, uint8_t type, uint8_t detail, uint16_t state, Point at);
    // Makes the server answer everything sent so far (its effects are then visible).
    void sync();

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
};

// trayer on the display, returned once it owns the tray selection.
ChildProcess startTray(const std::string& display, Probe& probe, const std::vector<std::string>& extra = {});

// Runs the display's loop until an event matches, for at most ms; what came before is dropped.
std::optional<InputEvent> nextMatching(Display& display, const std::function<bool(const InputEvent&)>& match,
                                       int ms = kWaitMillis);
// Runs the display's loop (so it handles its events) until the condition holds, for at most ms.
bool serveUntil(Display& display, const std::function<bool()>& condition, int ms = kWaitMillis);

}  // namespace host::x11::testing
