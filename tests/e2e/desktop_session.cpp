#include "desktop_session.h"

#include <fstream>
#include <iterator>

#include "host/dbus/bus.h"
#include "host/dbus/testing/session_bus.h"

namespace e2e {

bool waitForName(host::dbus::Bus& bus, const std::string& name, host::x11::testing::Process& process) {
    bool owned = false;
    const int watch = bus.watchName(name, [&](const std::string& owner) { owned = !owner.empty(); });
    owned = owned || bus.nameHasOwner(name);
    // A process that ended early is seen at the next wake-up; should none come, the wait ends at
    // its bound, failed either way.
    host::dbus::testing::serveUntil({&bus}, [&] { return owned || !process.running(); });
    bus.unsubscribe(watch);
    return owned;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string logsIn(const std::string& folder, const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) text += "--- " + file + "\n" + fileText(folder + "/" + file);
    return text;
}

}  // namespace e2e
