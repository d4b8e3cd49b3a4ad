// The processes of the user that run a program from a folder (a prefix's drive_c), found in /proc
// and held by pidfd, so a signal never reaches a process that took a number over meanwhile.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace host::posix {

// Every process whose program file is `path` or lies under it, a folder (also one deleted or
// replaced since it started), but not this process.
std::vector<pid_t> processesRunningFrom(const std::string& path);

// Asks each of them to end (SIGTERM), waits up to `patience` for all, then makes the rest end
// (SIGKILL). Answers the ones that were there to end.
std::vector<pid_t> endProcessesRunningFrom(const std::string& folder,
                                           std::chrono::milliseconds patience = std::chrono::seconds(5));

// Waits, without a limit, until the process has ended (at once when there is none of that number).
void awaitEndOf(pid_t pid);

}  // namespace host::posix
