#include "running_programs.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <sys/pidfd.h>
#include <unistd.h>

namespace prefix_tool {
namespace {

namespace fs = std::filesystem;

// The program of a process as /proc shows it; "" for another user's, or one that ended.
std::string programOf(const fs::path& process) {
    std::error_code unreadable;
    std::string exe = fs::read_symlink(process / "exe", unreadable).string();
    if (unreadable) return "";
    if (exe.ends_with(" (deleted)")) exe.resize(exe.size() - 10);
    return exe;
}

// Waits on the pidfds until each has ended or the time is up; the ones still running.
std::vector<const HeldProcess*> waitForEnds(std::vector<const HeldProcess*> running, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!running.empty()) {
        std::vector<pollfd> fds;
        for (const HeldProcess* process : running) fds.push_back({process->pidfd(), POLLIN, 0});
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(fds.data(), fds.size(), int(left.count())) == 0) break;
        std::vector<const HeldProcess*> still;
        for (std::size_t i = 0; i < fds.size(); ++i)
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) still.push_back(running[i]);
        running = std::move(still);
    }
    return running;
}

}  // namespace

HeldProcess::~HeldProcess() {
    if (pidfd_ >= 0) close(pidfd_);
}

std::vector<HeldProcess> processesRunning(const std::string& path) {
    std::vector<HeldProcess> found;
    std::error_code error;
    const std::string wanted = fs::weakly_canonical(path, error).string();
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || programOf(entry.path()) != wanted) continue;
        const pid_t pid = pid_t(std::stol(name));
        const int pidfd = pidfd_open(pid, 0);
        if (pidfd < 0) continue;  // ended meanwhile
        // Looked at again once held: the number may have gone to another process before the pidfd
        // was opened, and the pidfd then holds that one.
        HeldProcess process(pid, pidfd);
        if (programOf(entry.path()) == wanted) found.push_back(std::move(process));
    }
    return found;
}

void endProcesses(const std::vector<HeldProcess>& processes, std::chrono::milliseconds grace) {
    std::vector<const HeldProcess*> running;
    for (const HeldProcess& process : processes)
        if (pidfd_send_signal(process.pidfd(), SIGTERM, nullptr, 0) == 0) running.push_back(&process);
    running = waitForEnds(std::move(running), grace);
    for (const HeldProcess* process : running) pidfd_send_signal(process->pidfd(), SIGKILL, nullptr, 0);
    waitForEnds(std::move(running), std::chrono::seconds(1));
}

}  // namespace prefix_tool
