// The GNOME tests' main: every test runs as the first process of a pid namespace of its own, so
// all that a test starts (the buses, the shell and what the bus starts for it, Xvfb, the
// programs) ends with it, also when it aborts: the kernel ends a namespace's processes when its
// first one ends, and that one ends (SIGKILL) when the process that ctest started does. A
// mount namespace with its own /proc shows the namespace's pids to the test. Where the kernel
// refuses a namespace, the tests run as they are, each ending what it started by its pid.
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

// The namespace's first process: ends when the process outside does.
bool becomeNamespaceInit() {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
        std::fprintf(stderr, "no pid namespace of its own (%s): each test ends what it started by its pid\n",
                     std::strerror(errno));
        return runTests(argc, argv);
    }
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        if (!becomeNamespaceInit()) {
            std::fprintf(stderr, "cannot set up the pid namespace: %s\n", std::strerror(errno));
            _exit(1);
        }
        _exit(runTests(argc, argv));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
