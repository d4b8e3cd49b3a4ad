#include "host/posix/prefix_processes.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>

namespace host::posix {
namespace {

namespace fs = std::filesystem;

struct Held {
    pid_t pid;
    int pidfd;
};

bool under(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// The pidfd is opened before the program is looked at: if the number changed hands in between,
// the look is at the new process and the pidfd holds the old, ended one, which no signal reaches.
std::vector<Held> holdProcessesRunningFrom(const std::string& folder) {
    std::error_code error;
    std::string wanted = fs::weakly_canonical(folder, error).string();
    while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
    std::vector<Held> held;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = pid_t(std::stol(name));
        if (pid == getpid()) continue;
        const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd < 0) continue;  // ended already
        std::error_code unreadable;  // another user's process, or one that just ended
        std::string program = fs::read_symlink(entry.path() / "exe", unreadable).string();
        if (program.ends_with(" (deleted)")) program.resize(program.size() - 10);
        if (!unreadable && under(program, wanted)) held.push_back({pid, pidfd});
        else close(pidfd);
    }
    return held;
}

void signal(const std::vector<Held>& held, int number) {
    for (const Held& process : held) syscall(SYS_pidfd_send_signal, process.pidfd, number, nullptr, 0);
}

// Waits in poll until every one has ended (a pidfd is readable from then on) or time is up.
void awaitEnd(const std::vector<Held>& held, std::chrono::milliseconds patience) {
    std::vector<pollfd> waiting;
    for (const Held& process : held) waiting.push_back({process.pidfd, POLLIN, 0});
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!waiting.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        const int ready = poll(waiting.data(), waiting.size(), int(left.count()));
        if (ready == 0 || (ready < 0 && errno != EINTR)) return;
        std::erase_if(waiting, [](const pollfd& p) { return p.revents != 0; });
    }
}

}  // namespace

std::vector<pid_t> processesRunningFrom(const std::string& folder) {
    std::vector<pid_t> pids;
    for (const Held& process : holdProcessesRunningFrom(folder)) {
        pids.push_back(process.pid);
        close(process.pidfd);
    }
    return pids;
}

std::vector<pid_t> endProcessesRunningFrom(const std::string& folder, std::chrono::milliseconds patience) {
    const std::vector<Held> held = holdProcessesRunningFrom(folder);
    signal(held, SIGTERM);
    awaitEnd(held, patience);
    signal(held, SIGKILL);  // no effect on those that ended
    awaitEnd(held, std::chrono::seconds(1));
    std::vector<pid_t> pids;
    for (const Held& process : held) {
        pids.push_back(process.pid);
        close(process.pidfd);
    }
    return pids;
}

void awaitEndOf(pid_t pid) {
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return;
    pollfd ended{pidfd, POLLIN, 0};
    while (poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
    close(pidfd);
}

}  // namespace host::posix
