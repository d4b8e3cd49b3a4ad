/*
 * Checks the standard options at two levels: by spawning the built programs, and by calling
 * answerStandardOption directly for its help text. The spawning test uses the prefix folder as its
 * witness, because main makes the machine before the display is needed. A missing prefix therefore
 * shows that the option was answered first, and an existing one that the program went on to start.
 */
#include "main/standard_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "host/posix/test_prefix.h"

namespace {

using host::posix::test::readFile;

struct Ran {
    // Stays -1 when the spawn fails or the child ends by a signal, so it can't be mistaken for an
    // exit status of 0 or 1.
    int status = -1;
    std::string out, err;
};

// A built program with no display and a prefix that is not there yet.
Ran runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& scratch) {
    std::vector<std::string> argv{std::string(HARNOLT_PROGRAMS_DIR) + "/" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    // These pointers go into argv's strings, so argv must not grow from here on.
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    // Output goes to files rather than pipes, so the child can't block on a full pipe while
    // waitpid waits for it.
    const std::string out = scratch + "/out", err = scratch + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Ran ran;
    pid_t pid = -1;
    // Passing environ hands the child the HARNOLT_PREFIX and missing DISPLAY that the test set in
    // this process.
    if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ran.out = readFile(out);
    ran.err = readFile(err);
    return ran;
}

// Exactly one --help or --version is answered before anything of the platform starts; every other
// tail reaches the program, which here stops at the missing display after making its prefix.
TEST(StandardOptions, OnlyALoneHelpOrVersionIsAnsweredByTheBuiltPrograms) {
    host::posix::test::TempFolder folder;
    const std::string prefix = folder.path() + "/prefix";
    setenv("HARNOLT_PREFIX", prefix.c_str(), 1);
    unsetenv("DISPLAY");
    const struct {
        std::vector<std::string> args;
        std::string out;  // the start of standard output when answered, "" when the program ran
    } cases[] = {
        {{"--version"}, "PROGRAM (Harnolt) " HARNOLT_VERSION "\n"},
        {{"--help"}, "Usage: PROGRAM [--help | --version | COMMAND-TAIL]\n"},
        {{"--help", "--version"}, ""},
        {{"/s", "--help"}, ""},
        {{"-h"}, ""},
        {{"--VERSION"}, ""},
        {{"--version="}, ""},
    };
    for (const std::string program : {"harnolt", "harnuninst"}) {
        for (const auto& c : cases) {
            // Each case starts without the prefix; one left by an earlier case would spoil both
            // existence checks.
            std::filesystem::remove_all(prefix);
            Ran ran = runProgram(program, c.args, folder.path());
            const std::string label = program + " " + c.args[0];
            if (c.out.empty()) {
                EXPECT_EQ(ran.status, 1) << label;
                EXPECT_EQ(ran.out, "") << label;
                EXPECT_TRUE(std::filesystem::exists(prefix)) << label << ": " << ran.err;
                continue;
            }
            std::string expected = c.out;
            // 7 is the length of the placeholder "PROGRAM", so "Usage: PROGRAM [" becomes "Usage:
            // harnuninst [".
            expected.replace(expected.find("PROGRAM"), 7, program);
            EXPECT_EQ(ran.status, 0) << label << ": " << ran.err;
            // Only the start is compared, as the help text goes on after its usage line.
            EXPECT_EQ(ran.out.substr(0, expected.size()), expected) << label;
            EXPECT_EQ(ran.err, "") << label;
            EXPECT_FALSE(std::filesystem::exists(prefix)) << label;
        }
    }
    unsetenv("HARNOLT_PREFIX");
}

TEST(StandardOptions, HelpDescribesEachProgramAndPointsToItsManualPage) {
    for (const std::string program : {"harnolt", "harnuninst"}) {
        std::ostringstream out;
        const char* argv[] = {program.c_str(), "--help"};
        EXPECT_EQ(platform_main::answerStandardOption(program, 2, argv, out), 0);
        EXPECT_NE(out.str().find(program == "harnolt" ? "Ctrl+F12" : "Removes Harnolt"), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("See " + program + "(1)."), std::string::npos);
    }
}

}  // namespace
