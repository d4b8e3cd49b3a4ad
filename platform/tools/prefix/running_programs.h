// The running processes of a program file, each held by a pidfd from the moment it is found, so
// that ending them reaches them or nothing: a process number the system hands to a new process
// after the one found has ended is never signalled.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace prefix_tool {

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

// This user's processes whose program is the file at path (also when it has since been replaced
// by a new install, which leaves the running one's file deleted).
std::vector<HeldProcess> processesRunning(const std::string& path);

// Asks each to end (SIGTERM) and waits for their ends on their pidfds; one still there after
// `grace` is made to end (SIGKILL), and waited for a moment more.
void endProcesses(const std::vector<HeldProcess>& processes, std::chrono::milliseconds grace);

}  // namespace prefix_tool
