#include "host/posix/held_processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "host/posix/test_prefix.h"

namespace host::posix {
namespace {

// A copy of sleep, started from `program` and running once this answers (its exec closed the
// pipe); with ignoreTerm it outlives SIGTERM.
pid_t runSleep(const std::string& program, bool ignoreTerm = false) {
    test::copyExecutable("/bin/sleep", program);
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (ignoreTerm) signal(SIGTERM, SIG_IGN);  // an ignored signal stays ignored across exec
        execl(program.c_str(), program.c_str(), "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char ignored;
    while (read(ready[0], &ignored, 1) > 0) {
    }
    close(ready[0]);
    return pid;
}

class HeldProcesses : public ::testing::Test {
protected:
    ~HeldProcesses() override {
        for (pid_t pid : started) {
            kill(pid, SIGKILL);  // our own children, not reaped yet: the number is still theirs
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t run(const std::string& relative, bool ignoreTerm = false) {
        started.push_back(runSleep(folder.path() + "/" + relative, ignoreTerm));
        return started.back();
    }
    // How a child ended: the signal that ended it (it is reaped then), 0 while it runs on.
    int endingSignal(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) return 0;
        std::erase(started, pid);
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

    test::TempFolder folder;
    std::vector<pid_t> started;
};

// A folder takes what runs from anywhere below it, a file only itself; a name that merely begins
// like the folder's is another folder, and a program replaced since it started still counts.
TEST_F(HeldProcesses, AFolderHoldsWhatRunsBelowItAFileOnlyItself) {
    const pid_t launcher = run("drive_c/windows/launcher");
    const pid_t deep = run("drive_c/Program Files/tool/tool");
    const pid_t beside = run("drive_cx/windows/launcher");
    const pid_t replaced = run("drive_c/windows/old");
    // A new install's file in its place, as an install puts it: the running one's file is deleted.
    test::copyExecutable("/bin/sleep", folder.path() + "/drive_c/windows/old.new");
    std::filesystem::rename(folder.path() + "/drive_c/windows/old.new", folder.path() + "/drive_c/windows/old");
    const pid_t removed = run("drive_c/gone/gone");
    std::filesystem::remove(folder.path() + "/drive_c/gone/gone");

    const struct {
        std::string path;
        std::vector<pid_t> wanted;
    } cases[] = {
        {"drive_c", {launcher, deep, replaced, removed}},
        {"drive_c/", {launcher, deep, replaced, removed}},
        {"drive_c/windows/../windows/launcher", {launcher}},
        {"drive_c/windows/old", {replaced}},
        {"drive_c/windows/launch", {}},
        {"drive_cx", {beside}},
        {"nowhere", {}},
    };
    EXPECT_TRUE(processesRunningFrom("").empty()) << "no path names every program";
    for (const auto& c : cases) {
        std::vector<pid_t> found = processesRunningFrom(folder.path() + "/" + c.path);
        std::vector<pid_t> wanted = c.wanted;
        std::sort(found.begin(), found.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(found, wanted) << c.path;
    }
}

TEST_F(HeldProcesses, NeverThisProcess) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::vector<pid_t> found = processesRunningFrom(self);
    EXPECT_EQ(std::find(found.begin(), found.end(), getpid()), found.end());
}

// SIGTERM first; what outlives it is killed once the patience is over, and only what was held.
TEST_F(HeldProcesses, EndingAsksFirstThenKillsWhatIgnoresTheRequest) {
    const pid_t polite = run("drive_c/polite");
    const pid_t stubborn = run("drive_c/stubborn", true);
    const pid_t bystander = run("outside/bystander");
    const std::vector<HeldProcess> held = holdProcessesRunningFrom(folder.path() + "/drive_c");
    ASSERT_EQ(held.size(), 2u);

    endProcesses(held, std::chrono::milliseconds(200));
    EXPECT_EQ(endingSignal(polite), SIGTERM);
    EXPECT_EQ(endingSignal(stubborn), SIGKILL);
    EXPECT_EQ(endingSignal(bystander), 0);
}

}  // namespace
}  // namespace host::posix
