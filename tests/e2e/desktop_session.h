// What the tests' desktop sessions (tests/kde, tests/gnome) share: waiting for a program of the
// session to take its name on the bus, and reading the logs they write to their folder.
#pragma once

#include <string>
#include <vector>

#include "host/x11/testing/process.h"

namespace host::dbus {
class Bus;
}

namespace e2e {

// Serves the bus until the name has an owner or the process ended; false then.
bool waitForName(host::dbus::Bus& bus, const std::string& name, host::x11::testing::Process& process);
// Each file of the folder under a "--- NAME" line, for a failure's message.
std::string logsIn(const std::string& folder, const std::vector<std::string>& files);
std::string fileText(const std::string& path);

}  // namespace e2e
