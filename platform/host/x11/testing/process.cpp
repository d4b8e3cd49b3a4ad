/*
 * Starts a program and follows it through a pidfd, which poll can wait on with a limit. Once
 * waitExit has reaped the child the pid becomes 0, which keeps the other methods from signalling a
 * number the system may have reused.
 */
#include "host/x11/testing/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace host::x11::testing {

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& log)
    : pid_(spawnProgram(argv, environment, log)), pidfd_(int(syscall(SYS_pidfd_open, pid_, 0))) {}

Process::Process(Process&& other) noexcept : pid_(other.pid_), pidfd_(other.pidfd_) {
    other.pid_ = 0;
    other.pidfd_ = -1;
}

// The program held so far is ended first, so the swap leaves the other object with nothing to end.
Process& Process::operator=(Process&& other) noexcept {
    stop();
    std::swap(pid_, other.pid_);
    std::swap(pidfd_, other.pidfd_);
    return *this;
}

std::optional<int> Process::waitExit(int ms) {
    if (!pid_) return std::nullopt;
    pollfd fd{pidfd_, POLLIN, 0};
    if (pidfd_ >= 0 && poll(&fd, 1, ms) <= 0) return std::nullopt;
    int status = 0;
    // With a pidfd the poll has already seen the end, so this reaps the child without blocking.
    if (waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = 0;
    close(pidfd_);
    pidfd_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Process::running() {
    if (!pid_) return false;
    pollfd fd{pidfd_, POLLIN, 0};
    return poll(&fd, 1, 0) == 0;
}

void Process::stop() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    if (!waitExit(5000)) {
        kill(pid_, SIGKILL);
        waitExit(5000);
    }
}

}  // namespace host::x11::testing
