// What a test sees of the messages on its private session bus: dbus-monitor writes every message
// to a log (in the prefix folder, so the fixture's waits wake on each line), read back here.
// A position in the log (end()) marks a moment: what came after it.
#pragma once

#include <cstddef>
#include <string>

#include "host/x11/testing/process.h"

namespace e2e {

class BusMonitor {
public:
    BusMonitor() = default;
    // Starts dbus-monitor on the bus; listening() tells when it hears everything.
    BusMonitor(const std::string& address, const std::string& log);

    bool listening() const;
    std::string text() const;
    std::size_t end() const { return text().size(); }
    // A method call (a signal) of this member, with an argument line holding `argument` (when
    // not empty).
    bool called(const std::string& member, const std::string& argument = {}) const;
    bool signalled(const std::string& member, const std::string& argument = {}) const;
    // The bus says that a connection took this name.
    bool nameTaken(const std::string& name) const { return signalled("NameOwnerChanged", "string \"" + name + "\""); }
    // A method call of this member after `since`, by a caller other than `notFrom` (a unique
    // name), that its callee has answered (a return or an error).
    bool answered(const std::string& member, std::size_t since = 0, const std::string& notFrom = {}) const;
    // Where the first message of this kind ("signal", "method call") and member after `since`
    // ends in the log; npos if none came.
    std::size_t find(const std::string& kind, const std::string& member, std::size_t since = 0) const;
    void stop() { process_.stop(); }

private:
    std::string log_;
    host::x11::testing::Process process_;
};

}  // namespace e2e
