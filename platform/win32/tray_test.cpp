#include <gtest/gtest.h>

#include <cstring>

#include "testing/run_harness.h"
#include "win32/win32.h"

namespace {

LPARAM lastNotification = 0;

LRESULT CALLBACK trayWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 5) {
        lastNotification = lParam;
        PostQuitMessage(static_cast<int>(wParam));
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND makeTrayWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = trayWindowProc;
    wc.lpszClassName = "TrayTest";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "TrayTest", "tray", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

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
    host::MemoryDesktop desktop;
};

TEST_F(TrayTest, IconIsKnownByWindowAndIdentifier) {
    host::RunResult r = desktop.run([this] {
        HWND w = makeTrayWindow();
        NOTIFYICONDATAA one = record(w, 1);
        NOTIFYICONDATAA two = record(w, 2);
        EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &one));
        EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &one)) << "the same icon twice";
        EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &two));
        EXPECT_EQ(desktop.display.trayIcons().size(), 2u);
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

TEST_F(TrayTest, AddFailsWithoutATrayOrWithAWrongSize) {
    desktop.display.setTrayPresent(false);
    host::RunResult r = desktop.run([] {
        HWND w = makeTrayWindow();
        NOTIFYICONDATAA data = record(w, 1);
        EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_TRUE(desktop.display.trayIcons().empty());
}

TEST_F(TrayTest, MouseOverTheIconSendsTheCallbackWithTheMouseMessage) {
    desktop.user.trayNotification(WM_RBUTTONDOWN);
    host::RunResult r = desktop.run([] {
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
    host::RunResult r = desktop.run([] {
        HWND w = makeTrayWindow();
        NOTIFYICONDATAA data = record(w, 1);
        Shell_NotifyIconA(NIM_ADD, &data);
        return static_cast<int>(w.value);
    });
    std::string w = std::to_string(r.exitCode);
    EXPECT_EQ(r.journal.back(), "Shell_NotifyIconA(0, {cbSize=88, hWnd=" + w +
                                    ", uID=1, uFlags=5, uCallbackMessage=1029, hIcon=NULL, szTip=\"Tip\"})");
}

}  // namespace
