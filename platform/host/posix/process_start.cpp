#include "host/posix/process_start.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace host::posix {
namespace {

// Reaps the children we start, and only them. Each child's pidfd sits in an epoll set that one
// thread waits on, so an ending child is reaped at once and an idle program is never woken.
// (SA_NOCLDWAIT would do it without a thread, but it changes the whole process: every other
// waitpid, a test's or a library's, would then fail.)
class ChildReaper {
public:
    static ChildReaper& instance() {
        static ChildReaper* reaper = new ChildReaper;  // lives as long as the process, as its thread does
        return *reaper;
    }

    void watch(pid_t pid) {
        int pidfd = int(syscall(SYS_pidfd_open, pid, 0));  // close-on-exec by nature
        if (pidfd < 0 || epoll_ < 0) {
            if (pidfd >= 0) close(pidfd);
            // No pidfds (an old kernel): a thread that waits for this one child.
            std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
            return;
        }
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = std::uint64_t(std::uint32_t(pidfd)) << 32 | std::uint32_t(pid);
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, pidfd, &event) != 0) {
            close(pidfd);
            std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
        }
    }

private:
    ChildReaper() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {
        if (epoll_ >= 0) std::thread([this] { run(); }).detach();
    }

    void run() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);  // signals belong to the program's own threads
        epoll_event events[16];
        while (true) {
            int n = epoll_wait(epoll_, events, 16, -1);
            for (int i = 0; i < n; ++i) {
                int pidfd = int(events[i].data.u64 >> 32);
                pid_t pid = pid_t(events[i].data.u64 & 0xFFFFFFFFu);
                waitpid(pid, nullptr, 0);
                epoll_ctl(epoll_, EPOLL_CTL_DEL, pidfd, nullptr);
                close(pidfd);
            }
        }
    }

    int epoll_;
};

}  // namespace

Spawned spawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                      const std::optional<std::string>& directory, const std::vector<std::string>& settings,
                      bool searchPath, HandedOn handedOn) {
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view name(*entry, std::strcspn(*entry, "="));
        const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& s) {
            return s.size() > name.size() && s[name.size()] == '=' && s.starts_with(name);
        });
        if (!replaced) envp.push_back(*entry);
    }
    for (const std::string& setting : settings) envp.push_back(const_cast<char*>(setting.c_str()));
    envp.push_back(nullptr);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (handedOn.output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, handedOn.output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, handedOn.output, STDERR_FILENO);
    } else {
        // A regular file as our output is our own log: a browser's messages do not belong there.
        // A terminal or the session's journal is everyone's, and is passed on.
        for (int fd : {STDOUT_FILENO, STDERR_FILENO})
            if (struct stat status{}; fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
                posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
    }
    if (handedOn.extra >= 0) posix_spawn_file_actions_adddup2(&actions, handedOn.extra, 3);
    // Only standard input, output and error (and what was handed on) go to the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, handedOn.extra >= 0 ? 4 : 3);
    if (directory) posix_spawn_file_actions_addchdir_np(&actions, directory->c_str());
    // Its own session: it outlives the caller and the caller's terminal. Signals as new.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    Spawned result;
    int error = searchPath ? posix_spawnp(&result.pid, program.c_str(), &actions, &attributes, argv.data(), envp.data())
                           : posix_spawn(&result.pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        result.pid = -1;
        result.error = error;
        return result;
    }
    ChildReaper::instance().watch(result.pid);
    return result;
}

unsigned win32ErrorOf(int error) {
    switch (error) {
        case ENOENT: return 2;           // ERROR_FILE_NOT_FOUND
        case ENOTDIR: return 3;          // ERROR_PATH_NOT_FOUND
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return 5;            // ERROR_ACCESS_DENIED
        case ENOMEM:
        case EAGAIN: return 8;           // ERROR_NOT_ENOUGH_MEMORY
        case ETXTBSY:
        case EBUSY: return 32;           // ERROR_SHARING_VIOLATION
        case E2BIG: return 87;           // ERROR_INVALID_PARAMETER
        case ENOEXEC: return 193;        // ERROR_BAD_EXE_FORMAT
        case ENAMETOOLONG: return 206;   // ERROR_FILENAME_EXCED_RANGE
        case ELOOP: return 1921;         // ERROR_CANT_RESOLVE_FILENAME
        case EIO: return 1117;           // ERROR_IO_DEVICE
        default: return 31;              // ERROR_GEN_FAILURE
    }
}

}  // namespace host::posix
