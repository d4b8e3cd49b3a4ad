// The processes of this user that run a program file, or any program from a folder, found in /proc
// (or named by number elsewhere), each held by a pidfd: a signal sent through it reaches that process or none, never one that
// took the number over after it ended.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace host::posix {

// A process and the pidfd that holds it, closed with it.
class HeldProcess {
public:
    HeldProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
    HeldProcess(HeldProcess&& other) noexcept : pid_(other.pid_), pidfd_(other.pidfd_) { other.pidfd_ = -1; }
    HeldProcess& operator=(HeldProcess&&) = delete;
    HeldProcess(const HeldProcess&) = delete;
    ~HeldProcess();

    pid_t pid() const { return pid_; }
    int pidfd() const { return pidfd_; }

private:
    pid_t pid_;
    int pidfd_;
};

// The process of that number, held; nothing when there is none. Whoever named the number looks
// again once it is held: the number may have gone to another process before.
std::optional<HeldProcess> holdProcess(pid_t pid);

// Every process whose program file is `path` or lies under it, a folder (also a program deleted or
// replaced since it started), but not this process. Each is held before its program is looked at
// again, so a number that changed hands meanwhile is left out.
std::vector<HeldProcess> holdProcessesRunningFrom(const std::string& path);

// Their numbers, for what only tells of them: none is held once this answers.
std::vector<pid_t> processesRunningFrom(const std::string& path);

// Sends the signal to each through its pidfd (nothing reaches one that has ended).
void signalProcesses(const std::vector<HeldProcess>& processes, int number);

// Waits in poll on the pidfds until each has ended or `limit` has passed.
void awaitEnds(const std::vector<HeldProcess>& processes, std::chrono::milliseconds limit);

// Asks each to end (SIGTERM), waits up to `patience` for all, then makes the rest end (SIGKILL)
// and waits a moment more.
void endProcesses(const std::vector<HeldProcess>& processes,
                  std::chrono::milliseconds patience = std::chrono::seconds(5));

// Waits until the process has ended (at once when there is none of that number), without a limit
// unless one is given.
void awaitEndOf(pid_t pid, std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace host::posix
