// A program a test started (posix_spawn through spawnProgram), waited for by its pid and
// ended by it: a pidfd tells when it has ended, so no wait is a fixed sleep.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "host/x11/testing/x_server.h"

namespace host::x11::testing {

class Process {
public:
    Process() = default;
    // spawnProgram's arguments: the environment changes, the log the output is appended to.
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment, const std::string& log);
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process() { stop(); }

    pid_t pid() const { return pid_; }
    // The exit status once it ended within ms (-1 when killed by a signal); nothing if it runs on.
    std::optional<int> waitExit(int ms = kWaitMillis);
    bool running();
    // SIGTERM, then SIGKILL if it does not end.
    void stop();

private:
    pid_t pid_ = 0;
    int pidfd_ = -1;
};

}  // namespace host::x11::testing
