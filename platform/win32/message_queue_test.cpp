#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/run_harness.h"
#include "win32/session.h"
#include <windows.h>

namespace {

using harness::RunResult;

// Messages a test window received, as "name:message:wParam".
std::vector<std::string> received;
// Optional hook that runs inside the window procedure. It is a global because a window procedure
// has no place for captured state, and the lambdas put here often hold references to a test's
// locals.
std::function<void(HWND, UINT, WPARAM, LPARAM)> onMessage;

// Records just the messages the tests cause: WM_USER and above, timers (275) and hot keys (786).
// Creation, sizing and similar system messages go to DefWindowProcA, so they never show up in the
// expected lists.
LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER || message == WM_TIMER || message == WM_HOTKEY) {
        char name[64];
        GetWindowTextA(hwnd, name, sizeof name);
        // The entry is added before the hook runs. When the hook dispatches further messages
        // itself, the outer message therefore still comes first in the list.
        received.push_back(std::string(name) + ":" + std::to_string(message) + ":" + std::to_string(wParam));
        if (onMessage) onMessage(hwnd, message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// All test windows share one class and one procedure; the title is what tells them apart, both in
// the received list and in FindWindowA.
HWND makeWindow(const char* title) {
    static const char* className = "KernelTestWindow";
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = className;
    RegisterClassA(&wc);  // the second registration in a run fails, which is fine here
    return CreateWindowExA(0, className, title, 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

// A plain program loop: GetMessageA returns 0 for WM_QUIT, and that message's wParam carries the
// code given to PostQuitMessage, which becomes the program's result.
int messageLoop() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list outlives the fixture object, so entries of an earlier test would otherwise be
        // compared as part of this one.
        received.clear();
        onMessage = nullptr;
    }
    // The hook may refer to locals of the test body, which are gone by now; dropping it keeps a
    // later message from calling into them.
    void TearDown() override { onMessage = nullptr; }

    harness::MemoryDesktop desktop;
};

TEST_F(MessageQueueTest, SentMessagesRunAtOnceAndPostedOnesInOrderFromTheLoop) {
    RunResult r = desktop.run([] {
        HWND a = makeWindow("a");
        PostMessageA(a, WM_USER + 1, 1, 0);
        PostMessageA(a, WM_USER + 1, 2, 0);
        // SendMessageA calls the procedure directly, so 1026 with wParam 3 is recorded before the
        // loop has fetched anything. The two posted 1025 messages follow in posting order, and the
        // quit with code 7 waits behind them although it was requested before the loop began.
        SendMessageA(a, WM_USER + 2, 3, 0);
        PostQuitMessage(7);
        return messageLoop();
    });
    EXPECT_TRUE(r.endedWith(7)) << describe(r);
    EXPECT_EQ(received, (std::vector<std::string>{"a:1026:3", "a:1025:1", "a:1025:2"}));
}

TEST_F(MessageQueueTest, QuitMessageEndsTheLoopOnlyAfterWhatWasPostedBefore) {
    RunResult r = desktop.run([] {
        HWND a = makeWindow("a");
        onMessage = [](HWND hwnd, UINT, WPARAM wParam, LPARAM) {
            if (wParam == 1) {
                PostQuitMessage(3);
                PostMessageA(hwnd, WM_USER, 2, 0);  // still delivered: posted before the loop looks again
            }
        };
        // The first message sets things going: its handler requests the quit and then posts wParam
        // 2. Both entries are expected, because the quit is reported once no posted message is
        // left.
        PostMessageA(a, WM_USER, 1, 0);
        return messageLoop();
    });
    EXPECT_TRUE(r.endedWith(3)) << describe(r);
    EXPECT_EQ(received, (std::vector<std::string>{"a:1024:1", "a:1024:2"}));
}

TEST_F(MessageQueueTest, TimerFiresOnlyWhenNothingIsPostedAndOncePerDueTime) {
    std::vector<host::Millis> ticks;
    RunResult r = desktop.run([&] {
        HWND a = makeWindow("a");
        // With a period of 100 the trace is: posted 1 at time 0, tick at 100, clock pushed to 450
        // inside the handler, posted 9, one tick at 450, and the next at 550. The overdue tick
        // waits behind the posted 9, and the due times 200, 300 and 400 collapse into one message.
        SetTimer(a, 5, 100, nullptr);
        onMessage = [&](HWND hwnd, UINT message, WPARAM, LPARAM) {
            if (message != WM_TIMER) return;
            ticks.push_back(desktop.display.now());
            if (ticks.size() == 1) {
                desktop.display.advanceClock(350);  // a long handler: three more intervals pass
                PostMessageA(hwnd, WM_USER, 9, 0);
            } else if (ticks.size() == 3) {
                // Stops on the third tick, which is enough to show that the timer is back to its
                // 100 step after the long handler.
                KillTimer(hwnd, 5);
                PostQuitMessage(0);
            }
        };
        PostMessageA(a, WM_USER, 1, 0);
        return messageLoop();
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(received, (std::vector<std::string>{"a:1024:1", "a:275:5", "a:1024:9", "a:275:5", "a:275:5"}));
    EXPECT_EQ(ticks, (std::vector<host::Millis>{100, 450, 550})) << "one WM_TIMER for the missed intervals";
}

TEST_F(MessageQueueTest, TimersComeDueInVirtualTimeAndInDueOrder) {
    std::vector<host::Millis> times;
    RunResult r = desktop.run([&] {
        HWND a = makeWindow("a");
        // The longer timer is set first on purpose: if timers fired in creation order, id 1 would
        // be recorded before id 2.
        SetTimer(a, 1, 300, nullptr);
        SetTimer(a, 2, 100, nullptr);
        onMessage = [&](HWND hwnd, UINT, WPARAM id, LPARAM) {
            times.push_back(win32::session().display().now());
            // Killing each timer on its first tick leaves one entry per timer. Otherwise id 2
            // would come due again at 200 before id 1 fires at 300.
            KillTimer(hwnd, id);
            if (id == 1) PostQuitMessage(0);
        };
        return messageLoop();
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(received, (std::vector<std::string>{"a:275:2", "a:275:1"}));
    EXPECT_EQ(times, (std::vector<host::Millis>{100, 300}));
}

TEST_F(MessageQueueTest, ADestroyedWindowsTimersAndPostedMessagesGoWithIt) {
    std::vector<std::string> taken;  // every message the loop takes, to a live window or not
    RunResult r = desktop.run([&] {
        HWND a = makeWindow("a");
        HWND b = makeWindow("b");
        SetTimer(a, 1, 100, nullptr);
        PostMessageA(a, WM_USER, 1, 0);
        SetTimer(b, 2, 200, nullptr);
        // At this point window a has a posted message and a timer due at 100, both ahead of b's
        // timer at 200. If either outlived the window, the loop would take it first and a "?"
        // entry would appear in the list.
        DestroyWindow(a);
        MSG msg;
        // The messages are noted straight from GetMessageA and not dispatched, since one for a
        // dead window would leave no trace in the window procedure.
        while (GetMessageA(&msg, nullptr, 0, 0)) {
            taken.push_back(std::string(msg.hwnd == b ? "b" : "?") + ":" + std::to_string(msg.message));
            if (msg.message == WM_TIMER) PostQuitMessage(0);
        }
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(taken, (std::vector<std::string>{"b:275"}));
}

TEST_F(MessageQueueTest, NestedLoopKeepsDispatchingOtherWindowsMessages) {
    RunResult r = desktop.run([] {
        HWND a = makeWindow("a");
        HWND b = makeWindow("b");
        // The hook is entered again for the messages dispatched by its own loop. Those carry
        // wParam 2 and 3, so the check for 1 makes them return at once and no third level of
        // looping starts.
        onMessage = [b](HWND hwnd, UINT, WPARAM wParam, LPARAM) {
            if (wParam != 1) return;
            // A modal loop inside a handler, ended by a message to the other window.
            PostMessageA(b, WM_USER, 2, 0);
            PostMessageA(hwnd, WM_USER, 3, 0);
            MSG msg;
            bool done = false;
            while (!done && GetMessageA(&msg, nullptr, 0, 0)) {
                // The flag is set before the dispatch, so the message that ends the nested loop is
                // itself still delivered and recorded as "a:1024:3".
                if (msg.hwnd == hwnd && msg.wParam == 3) done = true;
                DispatchMessageA(&msg);
            }
        };
        PostMessageA(a, WM_USER, 1, 0);
        // The quit is already pending while the nested loop runs. Messages 2 and 3 are taken ahead
        // of it, so it is left for the outer loop to find.
        PostQuitMessage(0);
        return messageLoop();
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(received, (std::vector<std::string>{"a:1024:1", "b:1024:2", "a:1024:3"}));
}

TEST_F(MessageQueueTest, WaitingWithAnEmptyScriptEndsTheRunAtOnce) {
    RunResult r = desktop.run([] {
        makeWindow("a");
        // Nothing is posted, no timer is set and no step is scripted, so no message could ever
        // arrive. The run has to end with ScriptExhausted here, where a real program would block
        // forever.
        return messageLoop();
    });
    EXPECT_EQ(r.end, RunResult::End::ScriptExhausted);
}

TEST_F(MessageQueueTest, ScriptedStepWaitsForItsVirtualTime) {
    // The step is due at 50, before the timer at 100, so the clock must stop at 50 for it. Had the
    // clock gone straight to the timer, a WM_TIMER would be recorded and received would not be
    // empty.
    desktop.user.at(50).run([](host::MemoryDisplay& d) { EXPECT_EQ(d.now(), 50); PostQuitMessage(4); });
    RunResult r = desktop.run([] {
        HWND a = makeWindow("a");
        SetTimer(a, 1, 100, nullptr);
        return messageLoop();
    });
    EXPECT_TRUE(r.endedWith(4)) << describe(r);
    EXPECT_TRUE(received.empty());
}

TEST_F(MessageQueueTest, FindWindowMatchesClassAndTitleWithoutRegardToCase) {
    desktop.display.addForeignWindow("OtherClass", "Other");
    RunResult r = desktop.run([] {
        HWND mine = makeWindow("Mine");
        EXPECT_EQ(FindWindowA("KernelTestWindow", "Mine"), mine);
        EXPECT_EQ(FindWindowA("kerneltestwindow", "Mine"), mine);
        EXPECT_EQ(FindWindowA("KernelTestWindow", "mINE"), mine);
        EXPECT_EQ(FindWindowA(nullptr, "mine"), mine);
        EXPECT_FALSE(FindWindowA("KernelTestWindow", "Mine "));
        EXPECT_FALSE(FindWindowA("OtherClass", "Mine"));
        EXPECT_TRUE(FindWindowA("OtherClass", "Other"));
        EXPECT_TRUE(FindWindowA("otherCLASS", "OTHER"));  // another program's window too
        EXPECT_FALSE(FindWindowA("OtherClass", "Othe"));
        EXPECT_FALSE(FindWindowA("Other", "Other"));
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

TEST_F(MessageQueueTest, HotKeyPressPostsItsIdentifierAndAKeyHeldElsewhereIsRefused) {
    desktop.display.holdHotKeyElsewhere(MOD_CONTROL, VK_F12);
    // Each press is the key of exactly its modifiers; Ctrl+F12 is another program's.
    desktop.user.pressHotKey(MOD_CONTROL | MOD_SHIFT, VK_F12)
        .pressHotKey(MOD_ALT, VK_F12)
        .pressHotKey(MOD_CONTROL, VK_F12)
        .pressHotKey(MOD_ALT | MOD_SHIFT, VK_F12)
        .run([](auto&) { PostQuitMessage(0); });
    std::vector<LPARAM> hotKeyParams;
    // The hook is set before the run because it needs hotKeyParams from the test body, while the
    // windows are created inside the program lambda.
    onMessage = [&](HWND, UINT message, WPARAM, LPARAM lParam) {
        if (message == WM_HOTKEY) hotKeyParams.push_back(lParam);
    };
    RunResult r = desktop.run([] {
        HWND a = makeWindow("a");
        HWND b = makeWindow("b");
        EXPECT_FALSE(RegisterHotKey(a, 1124, MOD_CONTROL, VK_F12));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
        EXPECT_TRUE(RegisterHotKey(a, 77, MOD_CONTROL | MOD_SHIFT, VK_F12));
        // Identifiers are unique per window, so this fails even though Alt+F12 itself is free. The
        // failed call must not grab the key, or the registration for b two lines down would be
        // refused.
        EXPECT_FALSE(RegisterHotKey(a, 77, MOD_ALT, VK_F12));  // the identifier is taken
        EXPECT_FALSE(RegisterHotKey(b, 5, MOD_CONTROL | MOD_SHIFT, VK_F12));  // the key is taken
        EXPECT_TRUE(RegisterHotKey(b, 77, MOD_ALT, VK_F12));  // the same identifier on another window
        return messageLoop();
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    // Four presses give two messages: Ctrl+F12 belongs to the other holder and nobody registered
    // Alt+Shift+F12.
    EXPECT_EQ(received, (std::vector<std::string>{"a:786:77", "b:786:77"}));
    // The low word of lParam holds the modifiers and the high word the key: Ctrl+Shift is 2 + 4 =
    // 6 and F12 is 0x7B, which gives 0x7B0006.
    EXPECT_EQ(hotKeyParams, (std::vector<LPARAM>{MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_F12), MAKELPARAM(MOD_ALT, VK_F12)}));
    EXPECT_FALSE(desktop.display.hotKeyGrabbed(MOD_CONTROL | MOD_SHIFT, VK_F12)) << "released when the run ends";
    EXPECT_FALSE(desktop.display.hotKeyGrabbed(MOD_ALT, VK_F12)) << "released when the run ends";
}

// The display read the press, then the program let the key go before the press was handled.
TEST_F(MessageQueueTest, APressOfAKeyReleasedMeanwhileIsDropped) {
    HWND a;
    desktop.user.run([&](host::MemoryDisplay& d) {
        const host::HotKey key = *d.grabbed(MOD_CONTROL, VK_F12);
        ASSERT_EQ(key.window, a.value);
        d.queueInput(host::InputEvent::hotKeyPressed(key));
        EXPECT_TRUE(UnregisterHotKey(a, 1));
    });
    desktop.user.run([](auto&) { PostQuitMessage(0); });
    RunResult r = desktop.run([&] {
        a = makeWindow("a");
        EXPECT_TRUE(RegisterHotKey(a, 1, MOD_CONTROL, VK_F12));
        return messageLoop();
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_TRUE(received.empty()) << received.front();
}

TEST_F(MessageQueueTest, UnregisteredHotKeyFreesTheKey) {
    RunResult r = desktop.run([this] {
        HWND a = makeWindow("a");
        EXPECT_TRUE(RegisterHotKey(a, 1, MOD_CONTROL, VK_F12));
        EXPECT_TRUE(desktop.display.hotKeyGrabbed(MOD_CONTROL, VK_F12));
        EXPECT_TRUE(UnregisterHotKey(a, 1));
        EXPECT_FALSE(desktop.display.hotKeyGrabbed(MOD_CONTROL, VK_F12));
        // A second release of the same identifier has nothing to remove and reports failure.
        EXPECT_FALSE(UnregisterHotKey(a, 1));
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

TEST_F(MessageQueueTest, JournalRecordsCallsWithTheirArguments) {
    RunResult r = desktop.run([] {
        HWND a = makeWindow("a");
        // Negative coordinates are packed as 16-bit words: -10 becomes 0xFFF6 in the low word and
        // 20 becomes 0x14 in the high word, so the journal shows 0x14FFF6.
        PostMessageA(a, 1126, 0, MAKELPARAM(WORD(-10), WORD(20)));
        RegisterHotKey(a, 1124, MOD_CONTROL, VK_F12);
        // Returns the window handle as the exit code, which is how the expected journal lines
        // learn the number.
        return static_cast<int>(a.value);
    });
    std::string a = std::to_string(r.exitCode);
    std::vector<std::string> expected{"PostMessageA(" + a + ", 1126, 0, 0x14FFF6)",
                                      "RegisterHotKey(" + a + ", 1124, 2, 0x7B)"};
    // The run's lines are recorded into a fresh Journal to use its filter, which leaves out lines
    // of other calls the program made.
    win32::Journal j;
    for (auto& line : r.journal) j.record(line);
    EXPECT_EQ(j.only({"PostMessageA", "RegisterHotKey"}), expected);
}

}  // namespace
