/*
 * Runs a program with its input at /dev/null and gathers what it writes to standard output and
 * standard error. outputOf makes a pipe for each stream, spawns the program on the write ends and
 * hands the read ends to readUntilEnd, which drains them against a deadline. A program that
 * overruns is killed, and one that started is waited for, so it leaves no zombie. A failed pipe or
 * spawn returns with started still false.
 */
#include "program_output.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

extern char** environ;

namespace prefix_tool {
namespace {

constexpr std::size_t kMostKept = 65536;

// Reads both pipes as they fill, so neither can block the program, until both end or the time
// is up; false when it is.
bool readUntilEnd(int outFd, int errFd, ProgramOutput& result, int timeoutMillis) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once and each round polls only for what is left of it, so neither
    // steady output nor a signal can stretch it.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMillis);
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* into[2] = {&result.out, &result.err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        const int ready = poll(fds, 2, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read: a closed write end may report POLLHUP without POLLIN, and
            // read then returns 0.
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                fds[i].fd = -1;  // poll leaves a negative descriptor alone
                continue;
            }
            // Past the cap the bytes are still read but dropped, since a full pipe would stall the
            // program.
            if (into[i]->size() < kMostKept) into[i]->append(buffer, std::size_t(got));
        }
    }
    return true;
}

}  // namespace

ProgramOutput outputOf(const std::vector<std::string>& arguments, int timeoutMillis) {
    ProgramOutput result;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies dup2 makes do not carry close-on-exec, so they survive into the program while the
    // original pipe ends do not.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    result.started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end open, read never sees the end of the output.
    close(out[1]);
    close(err[1]);
    if (result.started) {
        result.timedOut = !readUntilEnd(out[0], err[0], result, timeoutMillis);
        if (result.timedOut) kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(out[0]);
    close(err[0]);
    return result;
}

}  // namespace prefix_tool
