#include "host/posix/posix_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix/logon_programs.h"
#include "host/posix/prefix_restart.h"
#include "host/posix/test_prefix.h"

extern char** environ;

namespace host::posix {
namespace {

using test::readFile;
using test::waitFor;
using test::writeFile;

constexpr unsigned kFileNotFound = 2;
constexpr unsigned kPathNotFound = 3;
constexpr unsigned kAccessDenied = 5;
// win32ErrorOf has no errno that gives this code, so a bad working folder has to be told apart
// from a bad program before errno is translated.
constexpr unsigned kDirectory = 267;
constexpr unsigned kBadExeFormat = 193;

class PosixMachineTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the paths need the folder, the
    // machine needs the prefix path, and the folder goes last.
    test::TempFolder folder;
    std::string prefix = folder.path() + "/prefix";
    std::string record = folder.path() + "/record";
    // The default creation makes drive_c/windows here, before SetUp copies the stub into it.
    PosixMachine machine{prefix};

    void SetUp() override {
        test::copyExecutable(HARNOLT_RECORDER, prefix + "/drive_c/windows/stub.exe");
        // Set after the machine was built and still seen by the stub, because a child's
        // environment is read from the caller's at the moment it is started.
        setenv("HARNOLT_RECORD_FILE", record.c_str(), 1);
    }
    void TearDown() override {
        // Both go, though SetUp sets just one: tests set the value themselves, and a later test in
        // the same process would hand it on.
        unsetenv("HARNOLT_RECORD_FILE");
        unsetenv("HARNOLT_RECORD_VALUE");
    }

    ProcessStart start(std::optional<std::string> application, std::optional<std::string> commandLine = std::nullopt,
                       std::optional<std::string> directory = std::nullopt) {
        ProcessRequest request;
        request.applicationName = std::move(application);
        request.commandLine = std::move(commandLine);
        request.currentDirectory = std::move(directory);
        return machine.startProcess(request);
    }

    // The stub's record, once it has written it.
    std::vector<std::string> recorded() {
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(waitFor([&] { return access(record.c_str(), F_OK) == 0; }, test::WakeOn::changeIn(folder.path())))
            << "the stub never wrote";
        std::vector<std::string> lines;
        std::string text = readFile(record);
        // Keeps what stands before a newline, so "arg=a\ncwd=/x\n" gives two lines; text after the
        // last newline is dropped.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        // Without this the next call in the same test would find the old record at once and not
        // wait for the new program.
        unlink(record.c_str());
        return lines;
    }
};

// Counts the names in /proc/self/fd that do not start with a dot, which leaves out "." and "..".
// With 0, 1 and 2 open the listing also shows the descriptor opendir holds, so 4 - 1 = 3.
int openDescriptors() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
    return count - 1;  // the listing's own
}

// Signal 0 sends nothing and just asks whether the pid exists. The errno matters: EPERM would also
// be a failure, but from a process that is still there.
bool gone(unsigned pid) { return kill(pid_t(pid), 0) != 0 && errno == ESRCH; }  // a zombie still answers

TEST_F(PosixMachineTest, AStartedProgramGetsItsArgumentsEnvironmentFolderAndNothingElse) {
    setenv("HARNOLT_RECORD_VALUE", "inherited", 1);
    int leaked = open("/dev/null", O_RDONLY);  // deliberately not close-on-exec
    // Unescaped, the command line is "C:\Windows\stub.exe" one "two words" a\"b "": five
    // arguments, the last one empty. The application name differs in case, to show that the file
    // is found regardless of case while the first argument is taken from the command line.
    ProcessStart s = start("C:\\WINDOWS\\STUB.EXE", "\"C:\\Windows\\stub.exe\" one \"two words\" a\\\"b \"\"", "c:\\windows");
    close(leaked);
    ASSERT_TRUE(s.started) << s.error;
    EXPECT_GT(s.processId, 0u);
    const std::string windows = prefix + "/drive_c/windows";
    std::vector<std::string> lines = recorded();
    // Where its output goes depends on this test's own output: the case below.
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("stdout=") || line.starts_with("stderr="); });
    // The folder was asked for as c:\windows and arrives as the host path. The descriptor opened
    // above would appear as a further fd= line if it had been inherited.
    EXPECT_EQ(lines, (std::vector<std::string>{"arg=C:\\Windows\\stub.exe", "arg=one", "arg=two words",
                                                    "arg=a\"b", "arg=", "cwd=" + windows, "own-session=yes",
                                                    "value=inherited", "prefix=" + prefix, "fd=0", "fd=1", "fd=2"}));
}

TEST_F(PosixMachineTest, AStartedProgramWritesWhereTheStarterDoesButNeverIntoItsLogFile) {
    const std::string log = folder.path() + "/starter.log";
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Gives what a descriptor points to, as the stub reports it; for a pipe the link text holds
    // its inode number, so equal text means the same pipe. readlink adds no terminator, hence the
    // zeroed buffer with one byte kept back.
    const auto target = [](int fd) {
        char path[256] = {};
        return readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1) > 0 ? std::string(path)
                                                                                                  : std::string();
    };
    // A regular file as output is replaced by /dev/null in the child, while a pipe is passed on
    // unchanged.
    const struct {
        int output;  // the starter's standard output and error
        std::string child;
    } cases[] = {{logFd, "/dev/null"}, {pipeEnds[1], target(pipeEnds[1])}};
    // Copies of the real output and error, needed to undo the redirection after each case.
    const int saved[] = {dup(STDOUT_FILENO), dup(STDERR_FILENO)};
    for (const auto& c : cases) {
        // The copies dup2 makes do not carry close-on-exec, so 1 and 2 reach the child although
        // the descriptors behind them were opened with it.
        dup2(c.output, STDOUT_FILENO);
        dup2(c.output, STDERR_FILENO);
        // Kept in a variable and asserted after the output is restored; a failure message printed
        // now would go into the log or the pipe.
        const bool started = start("C:\\Windows\\stub.exe").started;
        dup2(saved[0], STDOUT_FILENO);
        dup2(saved[1], STDERR_FILENO);
        ASSERT_TRUE(started) << c.child;
        const std::vector<std::string> lines = recorded();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "stdout=" + c.child), lines.end()) << c.child;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "stderr=" + c.child), lines.end()) << c.child;
    }
    for (int fd : {saved[0], saved[1], pipeEnds[0], pipeEnds[1], logFd}) close(fd);
    EXPECT_EQ(readFile(log), "");
}

TEST_F(PosixMachineTest, AProgramRunsOnItsStartersPrefixWhateverTheEnvironmentSays) {
    // Started by a program of this prefix, or by the log-on of a prefix other than the default.
    const struct {
        const char* environment;  // HARNOLT_PREFIX of the starter; nullptr: unset
    } cases[] = {{nullptr}, {"/some/other/prefix"}, {""}};
    for (const auto& c : cases) {
        // The last case leaves the variable set, which is why it is unset after the loop.
        if (c.environment) setenv("HARNOLT_PREFIX", c.environment, 1); else unsetenv("HARNOLT_PREFIX");
        ASSERT_TRUE(start("C:\\Windows\\stub.exe").started);
        const auto lines = recorded();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "prefix=" + prefix), lines.end()) << testing::PrintToString(lines);
    }
    unsetenv("HARNOLT_PREFIX");
    // A relative prefix is made absolute: the program may run in another folder.
    char home[4096];
    ASSERT_TRUE(getcwd(home, sizeof home));
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    // Resolved while the working folder is the temporary one, so "prefix" means the fixture's own
    // prefix. The folder is changed back before the start, so a path resolved later would come out
    // wrong.
    PosixMachine relative("prefix");
    ASSERT_EQ(chdir(home), 0);
    ProcessRequest request;
    request.applicationName = "C:\\Windows\\stub.exe";
    request.currentDirectory = "C:\\Windows";
    ASSERT_TRUE(relative.startProcess(request).started);
    const auto lines = recorded();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "prefix=" + prefix), lines.end()) << testing::PrintToString(lines);
}

TEST_F(PosixMachineTest, TheProgramComesFromTheCommandLineOrStandsAlone) {
    // No command line: the path alone; no application name: the command line's first word, an
    // .exe found for a name without one.
    ASSERT_TRUE(start("C:\\Windows\\stub.exe").started);
    EXPECT_EQ(recorded()[0], "arg=C:\\Windows\\stub.exe");
    ASSERT_TRUE(start(std::nullopt, "C:\\Windows\\Stub x").started);
    EXPECT_EQ(recorded()[1], "arg=x");
    // The caller's folder when none is named.
    ASSERT_TRUE(start(std::nullopt, "\"Z:" + std::string(prefix) + "/drive_c/windows/stub.exe\"").started);
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(recorded()[1], std::string("cwd=") + cwd);
}

TEST_F(PosixMachineTest, StartErrorsAreWin32Codes) {
    writeFile(prefix + "/drive_c/windows/plain.txt", "not a program", 0644);
    writeFile(prefix + "/drive_c/windows/garbage.exe", "\x01\x02garbage", 0755);
    std::filesystem::create_directories(prefix + "/drive_c/windows/folder.exe");
    const struct {
        const char* application;
        const char* directory;
        unsigned error;
    } cases[] = {
        {"C:\\Windows\\missing.exe", nullptr, kFileNotFound},
        // An application name is taken as given: stub.exe is there, but no .exe is added.
        {"C:\\Windows\\stub", nullptr, kFileNotFound},
        {"C:\\Missing\\stub.exe", nullptr, kPathNotFound},
        {"C:\\Windows\\plain.txt\\stub.exe", nullptr, kPathNotFound},
        {"D:\\stub.exe", nullptr, kPathNotFound},
        {"stub.exe", nullptr, kPathNotFound},
        {"\\\\server\\share\\stub.exe", nullptr, kPathNotFound},
        {"C:\\Windows\\plain.txt", nullptr, kAccessDenied},
        {"C:\\Windows\\folder.exe", nullptr, kAccessDenied},
        {"C:\\Windows\\garbage.exe", nullptr, kBadExeFormat},
        {"C:\\Windows\\stub.exe", "C:\\Missing", kDirectory},
        {"C:\\Windows\\stub.exe", "C:\\Windows\\stub.exe", kDirectory},
    };
    for (const auto& c : cases) {
        ProcessStart s = start(c.application, std::nullopt,
                               c.directory ? std::optional<std::string>(c.directory) : std::nullopt);
        EXPECT_FALSE(s.started) << c.application;
        EXPECT_EQ(s.error, c.error) << c.application;
    }
    EXPECT_FALSE(start(std::nullopt, "").started);
}

TEST_F(PosixMachineTest, ManyStartsLeaveNoZombieAndNoDescriptor) {
    unsetenv("HARNOLT_RECORD_FILE");  // exits at once
    // Started before descriptors are counted, because the first start creates the reaper and its
    // epoll descriptor, which stays open for the life of the process and would look like a leak.
    ProcessStart first = start("C:\\Windows\\stub.exe");
    ASSERT_TRUE(first.started);
    ASSERT_TRUE(waitFor([&] { return gone(first.processId); }, test::WakeOn::endOf(pid_t(first.processId))));
    const int descriptors = openDescriptors();
    std::vector<unsigned> pids;
    for (int i = 0; i < 1000; ++i) {
        ProcessStart s = start("C:\\Windows\\stub.exe");
        ASSERT_TRUE(s.started) << i << ": " << s.error;
        pids.push_back(s.processId);
    }
    // Reaped, not left as zombies: gone entirely.
    EXPECT_TRUE(waitFor([&] {
        // Children may end in another order than they were started, so the last one being gone
        // proves nothing about the others.
        for (unsigned pid : pids)
            if (!gone(pid)) return false;
        return true;
    }, test::WakeOn::endOf(pid_t(pids.back()))));
    // Waits instead of comparing once: the reaper closes a child's pidfd after waitpid, so a pid
    // can be gone a moment before its descriptor is.
    EXPECT_TRUE(waitFor([&] { return openDescriptors() == descriptors; })) << openDescriptors() << " vs " << descriptors;
}

TEST_F(PosixMachineTest, DeleteFileAnswersEachCase) {
    const std::string windows = prefix + "/drive_c/windows";
    writeFile(windows + "/present.exe", "x");
    // Linux would let this file go, as unlink asks for write permission on the folder and not on
    // the file; the refusal has to come from the machine, as on Windows.
    writeFile(windows + "/readonly.exe", "x", 0444);
    std::filesystem::create_directories(windows + "/folder");
    writeFile(prefix + "/drive_c/file", "x");
    // The cases run in order: the second depends on the first having deleted present.exe.
    const struct {
        const char* path;
        FileResult result;
    } cases[] = {
        {"C:\\WINDOWS\\PRESENT.EXE", FileResult::Deleted},
        {"C:\\Windows\\present.exe", FileResult::NotFound},  // gone now
        {"C:\\Windows\\missing.exe", FileResult::NotFound},
        {"C:\\missing.exe", FileResult::NotFound},
        {"C:\\Missing\\x.exe", FileResult::PathNotFound},
        {"C:\\file\\x.exe", FileResult::PathNotFound},
        {"D:\\x.exe", FileResult::PathNotFound},
        {"x.exe", FileResult::PathNotFound},
        {"C:\\", FileResult::PathNotFound},
        {"C:\\Windows\\readonly.exe", FileResult::AccessDenied},
        {"C:\\Windows\\folder", FileResult::AccessDenied},
        {"C:\\Windows", FileResult::AccessDenied},
    };
    for (const auto& c : cases) EXPECT_EQ(machine.deleteFile(c.path), c.result) << c.path;
    EXPECT_TRUE(std::filesystem::exists(windows + "/readonly.exe"));
    EXPECT_TRUE(std::filesystem::is_directory(windows + "/folder"));
}

TEST_F(PosixMachineTest, ARunningProgramsFileMayGoAndTheProgramRunsOn) {
    // The application name picks the file, and the command line supplies the argument that keeps
    // the stub alive.
    ProcessStart s = start("C:\\Windows\\stub.exe", "stub --pause");
    ASSERT_TRUE(s.started);
    recorded();  // it runs
    EXPECT_EQ(machine.deleteFile("C:\\Windows\\stub.exe"), FileResult::Deleted);
    EXPECT_FALSE(std::filesystem::exists(prefix + "/drive_c/windows/stub.exe"));
    EXPECT_EQ(kill(pid_t(s.processId), 0), 0) << "still running";
    // It has a session of its own and would outlive the test.
    kill(pid_t(s.processId), SIGKILL);
    EXPECT_TRUE(waitFor([&] { return gone(s.processId); }, test::WakeOn::endOf(pid_t(s.processId))));
}

TEST_F(PosixMachineTest, RestartRunsTheSettingInsteadOfRestartingThePrefix) {
    writeFile(prefix + "/settings", "# mine\nrestart-command = \"" + std::string(HARNOLT_RECORDER) + "\" reboot \"now please\"\n");
    EXPECT_TRUE(machine.requestRestart(2));
    const auto lines = recorded();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "arg=reboot");
    EXPECT_EQ(lines[2], "arg=now please");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "prefix=" + prefix), lines.end());

    writeFile(prefix + "/settings", "restart-command = /nonexistent/reboot\n");
    EXPECT_FALSE(machine.requestRestart(2));
}

// The stub as a running program of our own, paused once it has written its record.
pid_t runPaused(const std::string& program) {
    std::string path = program, pause = "--pause";
    char* argv[] = {path.data(), pause.data(), nullptr};
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// As a computer restarts: what runs from the prefix ends, what was left for the restart goes,
// the Run keys' programs start again (their output in the prefix's log); the rest stays.
TEST_F(PosixMachineTest, RestartWithoutASettingRestartsThePrefixAndNothingElse) {
    const std::string outside = folder.path() + "/outside/stub";
    test::copyExecutable(HARNOLT_RECORDER, outside);
    test::copyExecutable(HARNOLT_RECORDER, prefix + "/drive_c/Program Files/tool/tool.exe");
    const pid_t inside = runPaused(prefix + "/drive_c/windows/stub.exe");
    recorded();
    const pid_t deep = runPaused(prefix + "/drive_c/Program Files/tool/tool.exe");
    recorded();
    const pid_t bystander = runPaused(outside);
    recorded();
    ASSERT_GT(inside, 0);
    ASSERT_GT(deep, 0);
    ASSERT_GT(bystander, 0);
    writeFile(prefix + "/drive_c/windows/old.dll", "old");
    ASSERT_TRUE(scheduleRemovalAtRestart(prefix, "C:\\Windows\\old.dll"));
    ASSERT_EQ(machine.updateRegistry(Hive::LocalMachine, [](RegistryTree& tree) {
        tree.createKey(kRunKey);
        tree.setValue(kRunKey, "Stub", regString("C:\\Windows\\stub.exe started-again"));
        return true;
    }), RegistryStatus::Ok);
    writeFile(prefix + "/settings", "restart-command =\n");  // empty: unset

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(machine.requestRestart(2));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("restarted the prefix " + prefix), std::string::npos);
    for (pid_t pid : {inside, deep}) {
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), pid) << "ended before the request returned";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    }
    int status = 0;
    EXPECT_EQ(waitpid(bystander, &status, WNOHANG), 0) << "a program outside the prefix runs on";
    kill(bystander, SIGKILL);
    waitpid(bystander, &status, 0);
    EXPECT_FALSE(std::filesystem::exists(prefix + "/drive_c/windows/old.dll"));
    EXPECT_FALSE(std::filesystem::exists(removalsAtRestartPath(prefix)));
    const auto lines = recorded();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "arg=started-again"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "stdout=" + prefix + "/harnolt.log"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "stderr=" + prefix + "/harnolt.log"), lines.end());
}

}  // namespace
}  // namespace host::posix
