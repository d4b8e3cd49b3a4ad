// Starting host programs detached: posix_spawn, no shell, a session of their own, only standard
// input, output and error handed on (output that goes to a file, the starter's log, goes nowhere,
// unless the starter hands a log on),
// and reaped the moment they end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace host::posix {

struct Spawned {
    pid_t pid = -1;
    int error = 0;  // errno when not started
};

// Descriptors of the caller's that the child gets (-1: none).
struct HandedOn {
    int output = -1;  // its standard output and error (a log), whatever the caller's are
    int extra = -1;   // its descriptor 3 (a readiness pipe)
};

// Starts `program` (a host path; searched in PATH only with searchPath) with the arguments,
// the caller's environment with the "NAME=value" entries of `settings` put in, and, when given,
// the directory as its working directory.
Spawned spawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                      const std::optional<std::string>& directory, const std::vector<std::string>& settings = {},
                      bool searchPath = false, HandedOn handedOn = {});

// The Win32 error code that matches an errno from starting a program or removing a file.
unsigned win32ErrorOf(int error);

}  // namespace host::posix
