// Window data the shell and the painter read: icons, taskbar buttons, and where the frame ends.
#include <gtest/gtest.h>

#include "testing/run_harness.h"
#include "win32/paint/classic_look.h"
#include <windows.h>

namespace {

HWND makeWindow(DWORD style, DWORD exStyle = 0, HWND owner = {}) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PlainWindow";
    RegisterClassA(&wc);  // the second registration in a run fails, which is fine here
    return CreateWindowExA(exStyle, "PlainWindow", "plain", style, 100, 50, 300, 200, owner, nullptr, nullptr,
                           nullptr);
}

TEST(Windows, SetIconKeepsBigAndSmallApartAndDragIconIsTheBigOne) {
    harness::MemoryDesktop desktop;
    harness::RunResult r = desktop.run([] {
        HWND w = makeWindow(WS_OVERLAPPEDWINDOW);
        const HICON big(0x51), small(0x52), bigger(0x53);
        EXPECT_EQ(SendMessageA(w, WM_SETICON, ICON_BIG, LPARAM(big.value)), 0);
        EXPECT_EQ(SendMessageA(w, WM_SETICON, ICON_SMALL, LPARAM(small.value)), 0);
        EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_BIG, 0), LRESULT(big.value));
        EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_SMALL, 0), LRESULT(small.value));
        EXPECT_EQ(SendMessageA(w, WM_QUERYDRAGICON, 0, 0), LRESULT(big.value));
        EXPECT_EQ(SendMessageA(w, WM_SETICON, ICON_BIG, LPARAM(bigger.value)), LRESULT(big.value))
            << "the icon it replaces";
        EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_SMALL, 0), LRESULT(small.value));
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

TEST(Windows, TaskbarButtonForUnownedWindowsAndAnyAppWindow) {
    struct Case {
        const char* what;
        DWORD exStyle;
        bool owned;
        bool button;
    };
    const Case cases[] = {
        {"unowned", 0, false, true},
        {"owned", 0, true, false},
        {"owned app window", WS_EX_APPWINDOW, true, true},
        {"tool window", WS_EX_TOOLWINDOW, false, false},
        {"tool window made an app window", WS_EX_TOOLWINDOW | WS_EX_APPWINDOW, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::MemoryDesktop desktop;
        harness::RunResult r = desktop.run([&] {
            HWND owner = c.owned ? makeWindow(WS_OVERLAPPEDWINDOW) : HWND{};
            HWND w = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, c.exStyle, owner);
            const auto* view = desktop.display.window(w.value);
            EXPECT_TRUE(view && view->info.taskbarButton == c.button);
            ShowWindow(w, SW_HIDE);
            EXPECT_TRUE(view && !view->info.taskbarButton) << "a hidden window has none";
            return 0;
        });
        EXPECT_TRUE(r.endedWith(0)) << describe(r);
    }
}

// The window manager's client area, GetSystemMetrics and the painter's frame must agree.
TEST(Windows, ClientAreaStartsWhereThePaintedFrameEnds) {
    harness::MemoryDesktop desktop;
    harness::RunResult r = desktop.run([] {
        HWND w = makeWindow(WS_OVERLAPPEDWINDOW);
        RECT window, client;
        GetWindowRect(w, &window);
        GetClientRect(w, &client);
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        host::Rect onScreen{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        host::Rect frame{window.left, window.top, window.right, window.bottom};
        EXPECT_EQ(win32::paint::frameParts(frame, {}).client, onScreen);
        EXPECT_EQ(win32::paint::windowRectForClient(onScreen), frame);
        EXPECT_EQ(origin.y - window.top, win32::paint::metrics::FrameEdge + GetSystemMetrics(SM_CYCAPTION));
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

}  // namespace
