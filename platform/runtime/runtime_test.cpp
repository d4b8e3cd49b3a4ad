#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/memory/memory_display.h"
#include "host/memory/memory_machine.h"
#include <windows.h>

namespace {

struct EndCase {
    const char* name;
    runtime::Entry entry;
    runtime::Exit::How how;
    int code;
    friend void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }
};

// Each test gets its own machine and display. As fixture members they outlive the Run objects that
// tests create as locals and that refer to them.
class RuntimeTest : public ::testing::Test {
protected:
    host::MemoryMachine machine;
    host::MemoryDisplay display;
};

class RunEnd : public RuntimeTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RunEnd, EndsAsTheEntryEnded) {
    runtime::Run run(machine, display, nullptr);
    runtime::Exit exit = run.enter(GetParam().entry);
    EXPECT_EQ(exit.how, GetParam().how);
    EXPECT_EQ(exit.code, GetParam().code);
}

// The entries that call ExitProcess spell out their int result, because they have no return
// statement to deduce it from.
INSTANTIATE_TEST_SUITE_P(
    Entries, RunEnd,
    ::testing::Values(EndCase{"Returns", [] { return 7; }, runtime::Exit::How::Returned, 7},
                      EndCase{"CallsExitProcess", []() -> int { ExitProcess(3); }, runtime::Exit::How::ExitProcess, 3},
                      EndCase{"CallsExitProcessWithAWindowOpen",
                              []() -> int {
                                  // Left open on purpose: ending the program must work with a
                                  // window still there.
                                  CreateWindowExA(0, "STATIC", "open", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                                  nullptr, nullptr);
                                  // This code does not fit a positive int. It is expected as
                                  // -1073741819, the same 32 bits read as signed.
                                  ExitProcess(0xC0000005u);
                              },
                              runtime::Exit::How::ExitProcess, int(0xC0000005u)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuntimeTest, SessionIsCurrentOnlyWhileTheEntryRuns) {
    runtime::Run run(machine, display, nullptr);
    EXPECT_FALSE(win32::hasSession());
    run.enter([] {
        EXPECT_TRUE(win32::hasSession());
        return 0;
    });
    // A normal return has put the earlier state back, which here is no session at all.
    EXPECT_FALSE(win32::hasSession());
    // Whatever else the entry throws passes through, and the session is no longer current.
    EXPECT_THROW(run.enter([]() -> int { throw std::runtime_error("stop"); }), std::runtime_error);
    EXPECT_FALSE(win32::hasSession());
}

TEST_F(RuntimeTest, JournalIsKeptOnlyWhenAsked) {
    auto entry = [] {
        char directory[MAX_PATH];
        return int(GetWindowsDirectoryA(directory, sizeof directory));
    };
    runtime::Run quiet(machine, display, nullptr);
    // GetWindowsDirectoryA returns the length without the terminating null; C:\WINDOWS, for
    // example, has 10 characters.
    EXPECT_EQ(quiet.enter(entry).code, 10);
    EXPECT_TRUE(quiet.session().journal().lines().empty());

    runtime::Run journalled(machine, display, nullptr, win32::Journaling::On);
    journalled.enter(entry);
    // The buffer shows as ptr and not as an address, so the line is the same on every run. 260 is
    // MAX_PATH, the size of the array.
    EXPECT_EQ(journalled.session().journal().lines(), std::vector<std::string>{"GetWindowsDirectoryA(ptr, 260)"});
}

TEST_F(RuntimeTest, EveryRunStartsWithAFreshSession) {
    std::uint32_t left = 0;
    int code = runtime::runProgram(machine, display, [&left]() -> int {
        // Only the number is kept, since the window's session is gone once runProgram returns.
        left = CreateWindowExA(0, "STATIC", "left open", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr).value;
        ExitProcess(5);
    }, nullptr);
    EXPECT_EQ(code, 5);
    // A zero handle would make the IsWindow check below pass without proving anything.
    ASSERT_NE(left, 0u);
    runtime::runProgram(machine, display, [left] {
        EXPECT_FALSE(IsWindow(HWND(left)));
        return 0;
    }, nullptr);
}

// Whoever asks the display what a window shows (the scripted user, a tray host) is answered by
// the run that made the window, whichever session is current then, for as long as the run lasts.
TEST_F(RuntimeTest, LabelsAreAnsweredByTheRunsOwnSessionWhileTheRunLasts) {
    auto button = [](const char* text) {
        return CreateWindowExA(0, "button", text, WS_VISIBLE, 0, 0, 80, 24, nullptr, nullptr, nullptr, nullptr).value;
    };
    // Asks the display and not the session, so the answer comes through the label source that the
    // Run installed.
    auto texts = [this](std::uint32_t id) {
        std::vector<std::string> seen;
        for (const host::Label& label : display.labelsOf(id)) seen.push_back(label.text);
        return seen;
    };
    std::uint32_t go = 0;
    {
        runtime::Run run(machine, display, nullptr);
        run.enter([&] {
            go = button("Go");
            EXPECT_EQ(texts(go), std::vector<std::string>{"Go"});
            return 0;
        });
        ASSERT_NE(go, 0u);
        // Another program's run is current (on a display of its own), its window under the same handle.
        host::MemoryDisplay elsewhere;
        runtime::Run other(machine, elsewhere, nullptr);
        other.enter([&] {
            // Both sessions now have a window under this number, one reading Go and one Stop. If
            // the display asked whichever session is current, the next check would see Stop.
            EXPECT_EQ(button("Stop"), go) << "each session numbers its handles alike";
            EXPECT_EQ(texts(go), std::vector<std::string>{"Go"});
            return 0;
        });
        EXPECT_FALSE(win32::hasSession());
        EXPECT_EQ(texts(go), std::vector<std::string>{"Go"}) << "asked with no session current";
    }
    // The Run's destructor has cleared the label source, so the display has nobody to ask.
    EXPECT_TRUE(texts(go).empty()) << "the run is gone, and no one answers for it";
}

}  // namespace

// The run's end takes its state down in order: the keys the program still holds go back to the
// desktop, and the windows and their controls go without a word to the program.
TEST_F(RuntimeTest, TheRunsEndGivesBackTheKeysItsProgramStillHolds) {
    {
        runtime::Run run(machine, display, nullptr);
        run.enter([] {
            HWND w = CreateWindowExA(0, "STATIC", "keys", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, w, nullptr, nullptr, nullptr);
            EXPECT_TRUE(RegisterHotKey(w, 1, MOD_CONTROL, VK_F12));
            return 0;
        });
        EXPECT_TRUE(display.grabbed(MOD_CONTROL, VK_F12));
    }
    EXPECT_FALSE(display.grabbed(MOD_CONTROL, VK_F12));
}
