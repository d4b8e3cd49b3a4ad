// Problems that leave the program unable to do its work, told to the user as desktop
// notifications (org.freedesktop.Notifications, which a desktop's notification server offers on
// the session bus), beside the log line that tells them too: once per cause, so a problem met
// again is not told again. Where no server runs, the notice goes nowhere and the log holds it.
#pragma once

#include "host/dbus/protocol_names.h"

#include <set>
#include <string>

namespace host::dbus {

class Bus;

class DesktopNotifications {
public:
    DesktopNotifications(Bus& bus, std::string programName) : bus_(bus), programName_(std::move(programName)) {}
    // Shows summary and body, unless this cause was told already; true when it was sent now.
    bool tell(const std::string& cause, const std::string& summary, const std::string& body);

    static constexpr const char* kName = names::kNotifications;

private:
    Bus& bus_;
    std::string programName_;
    std::set<std::string> told_;
};

}  // namespace host::dbus
