// The log-on programs of a prefix: the command lines of the Run keys of HKLM and HKCU, which a
// Windows-like computer starts when its user logs on (and, so, after a restart).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/machine.h"

namespace host::posix {

struct LogonFailure {
    Hive hive = Hive::LocalMachine;  // the Run key's
    std::string key;                 // the Run key, with its root's long name
    std::optional<RegistryStatus> unreadable;  // the key could not be read, else:
    std::string name, commandLine;             // the value whose program did not start
    unsigned error = 0;                        // its Win32 error
};

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Starts every one (HKLM's first); answers those that did not start.
std::vector<LogonFailure> startLogonPrograms(Machine& machine);

}  // namespace host::posix
