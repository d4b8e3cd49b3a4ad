#include <gtest/gtest.h>

#include <vector>

#include "testing/run_harness.h"
#include <windows.h>

namespace {

struct Step {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;  // what the message returns
    int position;    // PBM_GETPOS afterwards
};

// One bar, one message after another: each row's answer and the position it leaves.
const std::vector<Step> kSteps{
    {PBM_GETPOS, 0, 0, 0, 0},
    {PBM_SETRANGE, 0, MAKELPARAM(10, 50), MAKELPARAM(0, 100), 10},  // answers the old range; 0 moves up to 10
    {PBM_SETSTEP, 15, 0, 10, 10},                                   // answers the old step
    {PBM_STEPIT, 0, 0, 10, 25},                                     // answers the old position
    {PBM_STEPIT, 0, 0, 25, 40},
    {PBM_STEPIT, 0, 0, 40, 15},  // past the maximum, starts over: 10 + (55 - 10) mod 40
    {PBM_SETSTEP, WPARAM(-20), 0, 15, 15},
    {PBM_STEPIT, 0, 0, 15, 35},  // before the minimum, from the maximum: 50 - (10 - -5) mod 40
    {PBM_SETPOS, 50, 0, 35, 50},
    {PBM_SETPOS, 5, 0, 50, 10},  // below the range: the minimum
    {PBM_DELTAPOS, 100, 0, 10, 50},
    {PBM_DELTAPOS, WPARAM(-7), 0, 50, 43},
    {PBM_GETRANGE, TRUE, 0, 10, 43},
    {PBM_GETRANGE, FALSE, 0, 50, 43},
    {PBM_SETRANGE32, WPARAM(-200), 70000, MAKELPARAM(10, 50), 43},
    {PBM_SETPOS, 69999, 0, 43, 69999},
    {PBM_SETRANGE, 0, MAKELPARAM(0, 20), LRESULT(MAKELONG(WORD(-200), WORD(70000))), 20},  // the old range in words
};

TEST(ProgressBar, RangeStepAndPositionAnswerAndClampAsATableSays) {
    harness::MemoryDesktop desktop;
    harness::RunResult r = desktop.run([] {
        HWND parent = CreateWindowExA(0, "static", "", WS_POPUP, 0, 0, 300, 50, nullptr, nullptr, nullptr, nullptr);
        EXPECT_FALSE(CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 0, 200, 20, parent, HMENU(1), nullptr, nullptr))
            << "known before InitCommonControls";
        InitCommonControls();
        HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, parent, HMENU(1),
                                   nullptr, nullptr);
        EXPECT_TRUE(bar);
        for (std::size_t i = 0; i < kSteps.size(); ++i) {
            const Step& s = kSteps[i];
            SCOPED_TRACE("row " + std::to_string(i));
            EXPECT_EQ(SendMessageA(bar, s.message, s.wParam, s.lParam), s.answer);
            EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), s.position);
        }
        PBRANGE range{};
        SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        EXPECT_EQ(range.iLow, 0);
        EXPECT_EQ(range.iHigh, 20);
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(r.journal.front(), "CreateWindowExA(0x0, \"static\", \"\", 0x80000000, 0, 0, 300, 50, NULL, 0)");
}

// A program steps its bar in a loop of work, never returning to its message loop in between: each
// step is on the screen before the next one.
TEST(ProgressBar, AStepIsShownAtOnceInTheMiddleOfAHandler) {
    harness::MemoryDesktop desktop;
    harness::RunResult r = desktop.run([&] {
        InitCommonControls();
        HWND parent = CreateWindowExA(0, "static", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 50, nullptr, nullptr, nullptr,
                                      nullptr);
        HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, parent, HMENU(1),
                                   nullptr, nullptr);
        SendMessageA(bar, PBM_SETSTEP, 25, 0);
        std::vector<std::vector<uint32_t>> shown;
        for (int i = 0; i < 4; ++i) {
            SendMessageA(bar, PBM_STEPIT, 0, 0);
            const auto* view = desktop.display.window(parent.value);
            EXPECT_TRUE(view && view->presented) << "step " << i;
            if (view) shown.push_back(view->frame.image.pixels);
        }
        for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << "step " << i;
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

}  // namespace
