// A GNOME Shell 43 session as far as the tray and the custom shortcuts reach, with Debian's own
// programs: gnome-shell headless on a virtual monitor (Wayland only) with the AppIndicator
// extension enabled before it starts, and gsd-media-keys for the custom shortcuts, on the test's
// private session bus and a private bus standing for the system bus (its logind, polkit and GDM
// calls just fail). Each is started by the test, its readiness awaited on the bus, and ended
// by its pid.
//
// Input goes through mutter's remote desktop interface (as a remote desktop client's): keys as
// keysyms, and the pointer by relative moves from the top-left corner it is first pushed into,
// which need no screen cast stream (nor pipewire) as absolute moves would. Pictures come from the
// shell's screenshot interface, which answers callers that own org.gnome.Screenshot (the
// session's own connection does). While the remote desktop session runs, the top bar shows its
// indicator, left of which the tray icons stand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/dbus/testing/session_bus.h"
#include "host/geometry.h"
#include "host/x11/testing/process.h"

namespace host::dbus {
class Bus;
}

namespace gnome {

class GnomeSession {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    static constexpr int kTopBarHeight = 44;  // GNOME 43's panel at scale 1, in the overview (measured)

    // Starts the shell and the settings daemon's media keys in a new temporary folder (their
    // home, runtime folder and logs, removed at the end), with the settings a test gives first
    // (schema, key, value as gsettings takes them); throws std::runtime_error (with what they
    // wrote) when one does not come up.
    struct Setting {
        std::string schema, key, value;
    };
    GnomeSession(const std::string& busAddress, const std::vector<Setting>& settings = {});
    ~GnomeSession();
    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;

    // What a program in this session has in its environment, besides the bus address: the
    // shell's Wayland socket, the session's home and runtime folder, a GNOME Wayland session.
    std::vector<std::string> environment() const;
    // gsettings with these arguments in the session; its output (trimmed), or nothing on failure.
    std::optional<std::string> gsettings(const std::vector<std::string>& args);

    // Input as the shell's own: a key (an X keysym) down or up, the pointer moved to a point
    // and a button (evdev code) down or up.
    void key(std::uint32_t keysym, bool down);
    void chord(const std::vector<std::uint32_t>& keysyms);  // down in order, up in reverse
    void pointerTo(host::Point at);
    void click(host::Point at, int button = 0x110);  // BTN_LEFT

    // The whole screen as the shell composes it; an empty image on failure.
    host::Image screenshot();
    // Serves the session's bus until the condition holds (or the bound passes).
    bool serveUntil(const std::function<bool()>& condition, int ms = host::dbus::testing::kWaitMillis);
    host::dbus::Bus& bus() { return *bus_; }

    std::string shellLog() const;
    std::string logs() const;

private:
    void stop();
    std::vector<std::string> desktopEnvironment() const;
    void setActivationEnvironment(host::dbus::Bus& bus);
    static void endConnectedProcesses(host::dbus::Bus& bus);
    void startShell();
    void startMediaKeys();
    void startInput();
    bool waitForName(const std::string& name, host::x11::testing::Process& process);
    std::string read(const std::string& file) const;

    std::string folder_;
    std::string busAddress_;
    std::unique_ptr<host::dbus::testing::SessionBus> systemBus_;
    std::unique_ptr<host::dbus::Bus> systemConnection_;
    std::unique_ptr<host::dbus::Bus> bus_;
    host::x11::testing::Process shell_;
    host::x11::testing::Process mediaKeys_;
    std::string inputSession_;  // the remote desktop session's path
    host::Point pointer_{};
    int shots_ = 0;
};

}  // namespace gnome
