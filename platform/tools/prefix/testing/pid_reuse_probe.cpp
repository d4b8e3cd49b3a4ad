// For the uninstall's test: whether ending a launcher can reach a process that was handed the
// launcher's number after it ended. Run as the first process of a new process namespace (by
// `unshare --user --map-root-user --pid --fork --mount-proc`), where it may choose the number of a
// new process:
//
//   pid_reuse_probe LAUNCHER BYSTANDER COMMAND...
//
// starts LAUNCHER --pause, then COMMAND (the uninstall), and the moment the launcher has ended
// starts BYSTANDER 600 under the launcher's number. Prints "reused PID" once that is done and,
// when COMMAND has ended, "bystander alive" (exit status 0) or "bystander killed by signal N"
// (status 1). Status 2 when the number could not be chosen, with the reason.
#include <linux/sched.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace {

pid_t spawn(char** argv) {
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// A new process of the given number, running program 600 (a number is free once its process is reaped).
pid_t startAs(pid_t number, const char* program) {
    clone_args args{};
    pid_t wanted = number;
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<__u64>(&wanted);
    args.set_tid_size = 1;
    const long pid = syscall(SYS_clone3, &args, sizeof args);
    if (pid == 0) {
        execl(program, program, "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid_t(pid);
}

// Whether a signal that ends it has reached the child: pending still, being acted on (the
// process is exiting), or done (it ended). Read once the command that might have sent it ended.
bool endingSignalReached(pid_t child, int& status) {
    if (waitpid(child, &status, WNOHANG) == child) return true;
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 9 && fields >> field; ++i) {
    }
    constexpr unsigned long kExiting = 0x4;  // the kernel's PF_EXITING
    if (std::stoul(field) & kExiting) return true;
    std::ifstream in("/proc/" + std::to_string(child) + "/status");
    for (std::string entry; std::getline(in, entry);) {
        if (!entry.starts_with("SigPnd:") && !entry.starts_with("ShdPnd:")) continue;
        const unsigned long long pending = std::stoull(entry.substr(7), nullptr, 16);
        if (pending & ((1ull << (SIGKILL - 1)) | (1ull << (SIGTERM - 1)))) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: pid_reuse_probe LAUNCHER BYSTANDER COMMAND...\n");
        return 2;
    }
    char pause[] = "--pause";
    char* launcherArgv[] = {argv[1], pause, nullptr};
    const pid_t launcher = spawn(launcherArgv);
    const pid_t command = launcher > 0 ? spawn(argv + 3) : -1;
    if (command < 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", launcher > 0 ? argv[3] : argv[1], std::strerror(errno));
        return 2;
    }
    pid_t bystander = -1;
    int bystanderStatus = 0;
    bool bystanderEnded = false;  // reaped, or on its way to it
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0) break;
        if (ended == bystander) {  // the same number as the launcher's: asked first
            bystanderEnded = true;
            bystanderStatus = status;
        } else if (ended == launcher) {
            bystander = startAs(launcher, argv[2]);
            if (bystander != launcher) {
                std::fprintf(stderr, "cannot start a process as %d: %s\n", int(launcher), std::strerror(errno));
                return 2;
            }
            std::printf("reused %d\n", int(bystander));
            std::fflush(stdout);
        } else if (ended == command) {
            break;
        }
    }
    if (bystander < 0) {
        std::fprintf(stderr, "the launcher did not end\n");
        return 2;
    }
    if (!bystanderEnded && endingSignalReached(bystander, bystanderStatus)) {
        bystanderEnded = true;
        if (!WIFSIGNALED(bystanderStatus)) {
            waitpid(bystander, &bystanderStatus, 0);
        }
    }
    if (!bystanderEnded) {
        kill(bystander, SIGKILL);  // still ours: a child not yet reaped keeps its number
        waitpid(bystander, nullptr, 0);
        std::printf("bystander alive\n");
        return 0;
    }
    std::printf("bystander killed by signal %d\n", WIFSIGNALED(bystanderStatus) ? WTERMSIG(bystanderStatus) : 0);
    return 1;
}
