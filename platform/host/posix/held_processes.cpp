#include "host/posix/held_processes.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <utility>

namespace host::posix {
namespace {

namespace fs = std::filesystem;

bool under(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// Whether the process of this /proc folder runs a program from `wanted`: not when its program is
// unreadable (another user's process, or one that ended).
bool runsFrom(const fs::path& process, const std::string& wanted) {
    std::error_code unreadable;
    std::string program = fs::read_symlink(process / "exe", unreadable).string();
    if (program.ends_with(" (deleted)")) program.resize(program.size() - 10);
    return !unreadable && under(program, wanted);
}

}  // namespace

HeldProcess::~HeldProcess() {
    if (pidfd_ >= 0) close(pidfd_);
}

std::optional<HeldProcess> holdProcess(pid_t pid) {
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return std::nullopt;
    return std::optional<HeldProcess>(std::in_place, pid, pidfd);
}

std::vector<HeldProcess> holdProcessesRunningFrom(const std::string& path) {
    std::error_code error;
    std::string wanted = fs::weakly_canonical(path, error).string();
    while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
    std::vector<HeldProcess> held;
    if (error || !wanted.starts_with('/')) return held;  // no path: nothing of it runs, never everything
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || !runsFrom(entry.path(), wanted)) continue;
        const pid_t pid = pid_t(std::stol(name));
        if (pid == getpid()) continue;
        std::optional<HeldProcess> process = holdProcess(pid);
        if (!process) continue;  // ended meanwhile
        // Looked at again once held: the number may have gone to another process before the pidfd
        // was opened, and the pidfd then holds that one.
        if (runsFrom(entry.path(), wanted)) held.push_back(std::move(*process));
    }
    return held;
}

std::vector<pid_t> processesRunningFrom(const std::string& path) {
    std::vector<pid_t> pids;
    for (const HeldProcess& process : holdProcessesRunningFrom(path)) pids.push_back(process.pid());
    return pids;
}

void signalProcesses(const std::vector<HeldProcess>& processes, int number) {
    for (const HeldProcess& process : processes) syscall(SYS_pidfd_send_signal, process.pidfd(), number, nullptr, 0);
}

// A pidfd is readable once its process has ended.
void awaitEnds(const std::vector<HeldProcess>& processes, std::chrono::milliseconds limit) {
    std::vector<pollfd> waiting;
    for (const HeldProcess& process : processes) waiting.push_back({process.pidfd(), POLLIN, 0});
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!waiting.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        const int ready = poll(waiting.data(), waiting.size(), int(left.count()));
        if (ready == 0 || (ready < 0 && errno != EINTR)) return;
        std::erase_if(waiting, [](const pollfd& p) { return p.revents != 0; });
    }
}

void endProcesses(const std::vector<HeldProcess>& processes, std::chrono::milliseconds patience) {
    signalProcesses(processes, SIGTERM);
    awaitEnds(processes, patience);
    signalProcesses(processes, SIGKILL);  // no effect on those that ended
    awaitEnds(processes, std::chrono::seconds(1));
}

void awaitEndOf(pid_t pid, std::optional<std::chrono::milliseconds> limit) {
    std::optional<HeldProcess> process = holdProcess(pid);
    if (!process) return;
    std::vector<HeldProcess> held;
    held.push_back(std::move(*process));
    if (limit) return awaitEnds(held, *limit);
    pollfd ended{held.front().pidfd(), POLLIN, 0};
    while (poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace host::posix
