#include "testing/run_harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

namespace {

using harness::RunResult;

// A program that waits for its timer at virtual time 100, then ends with 4.
int waitOnceThenEnd() {
    // Without a window the timer message goes to the thread's queue, where GetMessageA finds it.
    SetTimer(nullptr, 1, 100, nullptr);
    MSG msg;
    GetMessageA(&msg, nullptr, 0, 0);
    return 4;
}

class RunHarnessTest : public ::testing::Test {
protected:
    harness::MemoryDesktop desktop;
    int checksRun = 0;
    // Checks named "check 1", ... that count themselves; the first `early` of them happen in
    // the program's first wait, the others not before virtual time 1000.
    void addChecks(int count, int early) {
        for (int i = 0; i < count; ++i) {
            // With addChecks(4, 2), checks 1 and 2 run in the first wait, while 3 and 4 are still
            // waiting when the program ends.
            if (i >= early) desktop.user.at(1000);
            desktop.user.expect([this](host::MemoryDisplay&) { ++checksRun; }, "check " + std::to_string(i + 1));
        }
    }
};

TEST_F(RunHarnessTest, RunThatTakesEveryStepEndsAsTheProgramDid) {
    addChecks(2, 2);
    RunResult r = desktop.run(waitOnceThenEnd);
    EXPECT_TRUE(r.endedWith(4)) << describe(r);
    EXPECT_EQ(checksRun, 2);
    EXPECT_EQ(r.stepsLeft, 0u);
}

TEST_F(RunHarnessTest, StepsLeftFailTheTestAndNameTheFirstThatNeverRan) {
    addChecks(4, 2);
    RunResult r;
    // The failure that the harness adds is caught here, so this test passes only if it was
    // reported.
    EXPECT_NONFATAL_FAILURE(r = desktop.run(waitOnceThenEnd), "check 3 (run_harness_test.cpp:");
    EXPECT_EQ(r.end, RunResult::End::StepsLeft);
    EXPECT_FALSE(r.endedWith(4));
    // The program's own code is kept, though endedWith(4) is false.
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.stepsLeft, 2u);
    EXPECT_NE(r.message.find("(step 3): check 3"), std::string::npos) << r.message;
}

TEST_F(RunHarnessTest, StepsLeftPassOnlyWhenTheTestExpectsAnEarlyEnd) {
    addChecks(3, 3);
    // The program never waits for input, so not even the early checks get a turn.
    RunResult r = desktop.run([]() -> int { ExitProcess(9); }, nullptr, harness::StepsLeft::Expected);
    EXPECT_EQ(r.end, RunResult::End::ExitProcess);
    EXPECT_EQ(r.exitCode, 9);
    EXPECT_EQ(r.stepsLeft, 3u);
    EXPECT_EQ(checksRun, 0);
}

TEST_F(RunHarnessTest, NextRunStartsWithoutTheStepsThatWereLeft) {
    addChecks(3, 3);
    desktop.run([] { return 0; }, nullptr, harness::StepsLeft::Expected);
    // Were the three old steps still there, they would run too and checksRun would be more than 2.
    addChecks(2, 2);
    RunResult r = desktop.run(waitOnceThenEnd);
    EXPECT_TRUE(r.endedWith(4)) << describe(r);
    EXPECT_EQ(checksRun, 2);
}

TEST_F(RunHarnessTest, JournalIsKeptForTheTest) {
    RunResult r = desktop.run([]() -> int {
        ExitProcess(1);
    });
    EXPECT_EQ(r.journal, std::vector<std::string>{"ExitProcess(1)"});
}

}  // namespace
