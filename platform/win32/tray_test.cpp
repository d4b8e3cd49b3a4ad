#include <gtest/gtest.h>

#include <cstring>

#include "testing/run_harness.h"
#include <windows.h>

namespace {

// Kept outside the program so that it can be read once the run is over.
LPARAM lastNotification = 0;

LRESULT CALLBACK trayWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The number record() registers, 1024 + 5 = 1029. The two must agree, or the message loop
    // would never be told to quit.
    if (message == WM_USER + 5) {
        lastNotification = lParam;
        PostQuitMessage(static_cast<int>(wParam));
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Call it once per run, from inside the program: the class is registered on each call.
HWND makeTrayWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = trayWindowProc;
    wc.lpszClassName = "TrayTest";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "TrayTest", "tray", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// The flags are 1 | 4 = 5, so the icon member is not named and stays null.
NOTIFYICONDATAA record(HWND hwnd, UINT id) {
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = id;
    data.uCallbackMessage = WM_USER + 5;
    std::strcpy(data.szTip, "Tip");
    data.uFlags = NIF_MESSAGE | NIF_TIP;
    return data;
}

class TrayTest : public ::testing::Test {
protected:
    harness::MemoryDesktop desktop;
};

// Both icons belong to one window and differ only in identifier, so deleting the first must leave
// the second with its tip.
TEST_F(TrayTest, IconIsKnownByWindowAndIdentifier) {
    harness::RunResult r = desktop.run([this] {
        HWND w = makeTrayWindow();
        NOTIFYICONDATAA one = record(w, 1);
        NOTIFYICONDATAA two = record(w, 2);
        EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &one));
        EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &one)) << "the same icon twice";
        EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &two));
        EXPECT_EQ(desktop.display.trayIcons().size(), 2u);
        // Flags and tip differ from the added record on purpose: deletion looks only at window and
        // identifier.
        NOTIFYICONDATAA del = record(w, 1);
        del.uFlags = 0;
        std::strcpy(del.szTip, "other");
        EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &del));
        EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &del));
        EXPECT_EQ(desktop.display.trayIcons().size(), 1u);
        EXPECT_EQ(desktop.display.trayIcons().front().id, 2u);
        EXPECT_EQ(desktop.display.trayIcons().front().icon.tip, "Tip");
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

// The two adds fail at different points. The first is well-formed and reaches the display, which
// keeps it for later; the second is refused for its size before the display hears of it.
TEST_F(TrayTest, AddFailsWithoutATrayOrWithAWrongSize) {
    desktop.display.stopTray();
    harness::RunResult r = desktop.run([] {
        HWND w = makeTrayWindow();
        NOTIFYICONDATAA data = record(w, 1);
        EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
        data.cbSize = 40;
        data.uID = 2;
        EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_TRUE(desktop.display.trayIcons().empty());
    EXPECT_EQ(desktop.display.keptTrayIcons().size(), 1u) << "only the well-formed icon waits for a tray";
}

// An icon added before any tray ran docks when one starts, and again after the tray restarts;
// its clicks then reach the program.
TEST_F(TrayTest, IconWaitingForATrayDocksWhenOneStartsAndAfterARestart) {
    desktop.display.stopTray();
    // The steps follow the icon through its life: waiting, docked, docked again after a restart,
    // then clicked. The tip "Later" comes from the second add, so seeing it proves that the
    // waiting icon was updated.
    desktop.user.expect([](host::MemoryDisplay& d) { EXPECT_TRUE(d.trayIcons().empty()); })
        .run([](host::MemoryDisplay& d) { d.startTray(); })
        .expect([](host::MemoryDisplay& d) {
            ASSERT_EQ(d.trayIcons().size(), 1u);
            EXPECT_EQ(d.trayIcons().front().icon.tip, "Later");
        })
        .run([](host::MemoryDisplay& d) {
            d.stopTray();
            d.startTray();
        })
        .trayNotification(WM_LBUTTONUP);
    harness::RunResult r = desktop.run([] {
        HWND w = makeTrayWindow();
        NOTIFYICONDATAA data = record(w, 4);
        EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
        std::strcpy(data.szTip, "Later");
        EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data)) << "a second add updates the waiting icon";
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
        // The loop ends on WM_QUIT, whose wParam is the value given to PostQuitMessage: here the
        // icon's identifier, 4.
        return static_cast<int>(msg.wParam);
    });
    EXPECT_TRUE(r.endedWith(4)) << describe(r);
    EXPECT_EQ(lastNotification, static_cast<LPARAM>(WM_LBUTTONUP));
}

// The display reports pointer events on the icon as buttons; the callback gets Windows' numbers.
TEST_F(TrayTest, PointerEventsOnTheIconBecomeTheCallbacksMouseMessage) {
    using Event = host::InputEvent;
    using Button = Event (*)(int, host::Point, host::PointerTarget);
    const Button down = &Event::buttonDown, up = &Event::buttonUp, twice = &Event::buttonDoubleClick;
    const Button move = [](int, host::Point at, host::PointerTarget icon) { return Event::pointerMove(at, icon); };
    const struct {
        Button make;
        int button;
        LPARAM expected;
    } cases[] = {{down, 1, 513}, {up, 1, 514}, {twice, 1, 515}, {down, 3, 516},
                 {up, 3, 517},   {twice, 3, 518}, {down, 2, 519}, {move, 0, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        harness::MemoryDesktop run;
        run.user.run([&c](host::MemoryDisplay& d) {
            d.queueInput(c.make(c.button, {}, host::TrayIconRef{d.trayIcons().at(0).window, 3}));
        });
        lastNotification = 0;
        harness::RunResult r = run.run([] {
            HWND w = makeTrayWindow();
            NOTIFYICONDATAA data = record(w, 3);
            Shell_NotifyIconA(NIM_ADD, &data);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
            return static_cast<int>(msg.wParam);
        });
        EXPECT_TRUE(r.endedWith(3)) << describe(r);
        EXPECT_EQ(lastNotification, c.expected);
    }
}

TEST_F(TrayTest, MouseOverTheIconSendsTheCallbackWithTheMouseMessage) {
    desktop.user.trayNotification(WM_RBUTTONDOWN);
    harness::RunResult r = desktop.run([] {
        HWND w = makeTrayWindow();
        NOTIFYICONDATAA data = record(w, 9);
        Shell_NotifyIconA(NIM_ADD, &data);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
        return static_cast<int>(msg.wParam);
    });
    EXPECT_TRUE(r.endedWith(9)) << describe(r);
    EXPECT_EQ(lastNotification, static_cast<LPARAM>(WM_RBUTTONDOWN));
}

TEST_F(TrayTest, JournalShowsTheRecordFieldByField) {
    harness::RunResult r = desktop.run([] {
        HWND w = makeTrayWindow();
        NOTIFYICONDATAA data = record(w, 1);
        Shell_NotifyIconA(NIM_ADD, &data);
        // The exit code carries the window's handle out of the run, so that the expected journal
        // line can be built from it.
        return static_cast<int>(w.value);
    });
    std::string w = std::to_string(r.exitCode);
    EXPECT_EQ(r.journal.back(), "Shell_NotifyIconA(0, {cbSize=88, hWnd=" + w +
                                    ", uID=1, uFlags=5, uCallbackMessage=1029, hIcon=NULL, szTip=\"Tip\"})");
}

}  // namespace
