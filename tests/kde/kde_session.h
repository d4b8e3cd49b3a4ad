// A KDE Plasma Wayland session as far as global shortcuts reach, with Debian's own programs on a
// test's private session bus: kwin_wayland on a virtual output (it serves kglobalaccel, the
// desktop's shortcut registry, itself), the KDE portal backend (xdg-desktop-portal-kde) and the
// portal frontend (xdg-desktop-portal) for the desktop "KDE". Each is started by the test, its
// readiness awaited on the bus or in the session's folder, and ended by its pid.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/x11/testing/process.h"

namespace host::dbus {
class Bus;
}

namespace kde {

class KdeSession {
public:
    // Starts the three in a new temporary folder (their home, runtime folder and logs, removed
    // at the end); throws std::runtime_error (with what they wrote) when one does not come up.
    explicit KdeSession(const std::string& busAddress);
    ~KdeSession();
    KdeSession(const KdeSession&) = delete;
    KdeSession& operator=(const KdeSession&) = delete;

    // The compositor's Wayland socket (absolute path) and the name a client finds it by in
    // runtimeDir().
    std::string socket() const { return runtime_ + "/" + kSocket; }
    const std::string& runtimeDir() const { return runtime_; }
    // What a program in this session has in its environment, besides the bus address.
    std::vector<std::string> environment() const;
    // What the frontend wrote (verbose): it notes each Activated it passes on.
    std::string frontendLog() const;
    // What the KDE backend wrote: each call it had, and what it could not open (no desktop here
    // to show System Settings: it says so).
    std::string backendLog() const;
    // Every log, for a failure's message.
    std::string logs() const;

    static constexpr const char* kSocket = "wayland-harnolt";

private:
    void stop();
    // What kwin and the portal run with: the session's environment, the bus, a home of their own.
    std::vector<std::string> desktopEnvironment() const;
    void startCompositor();
    void startPortal();
    // Serves the bus until the name has an owner or the process ended; false then.
    bool waitForName(const std::string& name, host::x11::testing::Process& process);
    std::string read(const std::string& file) const;

    std::string folder_;
    std::string runtime_;
    std::unique_ptr<host::dbus::Bus> bus_;
    std::string busAddress_;
    host::x11::testing::Process compositor_;
    host::x11::testing::Process backend_;
    host::x11::testing::Process frontend_;
};

}  // namespace kde
