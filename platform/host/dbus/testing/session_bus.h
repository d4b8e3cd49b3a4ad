// A private session bus for one test: its own `dbus-daemon --session`, started and stopped by its
// process id, its address read from the daemon itself (--print-address on a pipe), so nothing
// waits a fixed time and no test meets another's bus or the user's. A bus may refuse names to
// everyone (a mandatory policy), as a desktop whose bus never has that service.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace host::dbus {
class Bus;
}

namespace host::dbus::testing {

// Generous: a wait ends as soon as what it waits for happens; only a failure takes this long.
constexpr int kWaitMillis = 15000;

// Serves these buses (their waits, as a display's loop would) until the condition holds, for at
// most ms; checks it after every wake-up. Extra descriptors wake it too (e.g. a test's X probe).
bool serveUntil(const std::vector<Bus*>& buses, const std::function<bool()>& condition, int ms = kWaitMillis,
                const std::vector<int>& alsoOn = {});

// Who may use a test's bus: by default the daemon's own user, as on a desktop.
struct SessionBusPolicy {
    bool anyUser = false;  // any user may connect too (what a service of ours says to another user)
    std::vector<std::string> namesRefused;  // names no connection may own
};

class SessionBus {
public:
    using Policy = SessionBusPolicy;
    // Throws std::runtime_error when the daemon cannot start or gives no address.
    explicit SessionBus(const Policy& policy = {});
    ~SessionBus() { stop(); }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return address_; }
    // "DBUS_SESSION_BUS_ADDRESS=..." for a program the test starts.
    std::string environment() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }
    pid_t pid() const { return pid_; }
    // Ends the daemon (SIGTERM, reaped); every connection to it breaks.
    void stop();

private:
    pid_t pid_ = 0;
    std::string address_;
    std::string configFolder_;  // the daemon's own configuration, while it runs (empty: the standard one)
};

// Sets DBUS_SESSION_BUS_ADDRESS in this process for its lifetime (code under test reads it),
// restoring what was there.
class SessionBusAddress {
public:
    explicit SessionBusAddress(const std::string& address);
    ~SessionBusAddress();
    SessionBusAddress(const SessionBusAddress&) = delete;
    SessionBusAddress& operator=(const SessionBusAddress&) = delete;

private:
    bool had_ = false;
    std::string previous_;
};

}  // namespace host::dbus::testing
