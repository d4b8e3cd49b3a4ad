// The GNOME tests' main: every test runs in a pid namespace of its own, so all that a test starts
// (the buses, the shell and what the bus starts for it, Xvfb, the programs) ends with it, also
// when it aborts: the kernel ends a namespace's processes when its first one ends. That first one
// is a small init here: it reaps the orphans, ends (SIGKILL) when the process that ctest started
// does, and ends once the tests, its one child, have ended. A mount namespace with its own /proc
// shows the namespace's pids to the tests. Where the kernel refuses a namespace, the tests run as
// they are, each ending what it started by its pid.
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

int runTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

int exitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Waits for the child, reaping every other process that ends meanwhile; its exit status.
int waitReaping(pid_t child) {
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended == child) return exitStatus(status);
        if (ended < 0 && errno != EINTR) return 1;
    }
}

[[noreturn]] void namespaceInit(int argc, char** argv) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        std::fprintf(stderr, "cannot set up the pid namespace: %s\n", std::strerror(errno));
        _exit(1);
    }
    const pid_t tests = fork();
    if (tests < 0) _exit(1);
    if (tests == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // should the init end first
        std::exit(runTests(argc, argv));
    }
    _exit(waitReaping(tests));
}

}  // namespace

int main(int argc, char** argv) {
    if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
        std::fprintf(stderr, "no pid namespace of its own (%s): each test ends what it started by its pid\n",
                     std::strerror(errno));
        return runTests(argc, argv);
    }
    const pid_t init = fork();
    if (init < 0) return 1;
    if (init == 0) namespaceInit(argc, argv);
    int status = 0;
    while (waitpid(init, &status, 0) < 0 && errno == EINTR) {}
    // Without the exit handlers: a leak check would start its helper in the new namespace,
    // where it cannot reach this process.
    _exit(exitStatus(status));
}
