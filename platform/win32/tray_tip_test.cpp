#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testing/run_harness.h"
#include <windows.h>

namespace {

using host::MemoryDisplay;
using host::ScriptedUser;

constexpr UINT kCallback = WM_USER + 7;
constexpr UINT kIconId = 1;
std::vector<LPARAM> notifications;

LRESULT CALLBACK iconWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCallback) {
        notifications.push_back(lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

NOTIFYICONDATAA record(HWND hwnd, const char* tip) {
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = kIconId;
    data.uCallbackMessage = kCallback;
    std::strcpy(data.szTip, tip);
    data.uFlags = NIF_MESSAGE | NIF_TIP;
    return data;
}

// The tooltip window shown now, or null.
const MemoryDisplay::WindowView* shownTip(const MemoryDisplay& d) {
    for (const auto* view : d.visibleWindows())
        if (view->info.role == host::WindowRole::Tooltip) return view;
    return nullptr;
}

void expectShown(const MemoryDisplay& d, const std::string& text) {
    const auto* tip = shownTip(d);
    ASSERT_TRUE(tip) << "no tip shown";
    auto label = d.findLabel(text, "tooltip");
    ASSERT_TRUE(label) << "the tip does not show \"" << text << "\"";
    EXPECT_EQ(label->rect, tip->info.rect);
}

void expectHidden(const MemoryDisplay& d) { EXPECT_FALSE(shownTip(d)) << "a tip is shown"; }

// A change of the icon's record made by the program, as a step.
void modifyIcon(MemoryDisplay& d, DWORD message, const char* tip) {
    NOTIFYICONDATAA data = record(HWND(d.trayIcons().at(0).window), tip);
    EXPECT_TRUE(Shell_NotifyIconA(message, &data));
}

// One run of a program with a tray icon on a desktop of its own.
struct TipRun {
    harness::MemoryDesktop desktop;
    ScriptedUser& user = desktop.user;

    // Moves the pointer onto the icon at this point.
    ScriptedUser& moveOnIcon(host::Millis at, host::Point pointer = {1010, 760}) {
        return user.at(at).trayNotification(WM_MOUSEMOVE, pointer);
    }
    // Runs a program with one tray icon with this tip until the script is done.
    harness::RunResult runWithIcon(const char* tip = "Launch the browser") {
        notifications.clear();
        user.run([](MemoryDisplay&) { PostQuitMessage(0); }, "end the run");
        return desktop.run([tip] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = iconWindowProc;
            wc.lpszClassName = "TipTest";
            RegisterClassA(&wc);
            HWND w = CreateWindowExA(0, "TipTest", "icon", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            NOTIFYICONDATAA data = record(w, tip);
            Shell_NotifyIconA(NIM_ADD, &data);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
            return static_cast<int>(msg.wParam);
        });
    }
};

class TrayTipTest : public ::testing::Test, public TipRun {};

// The tip waits for the pointer to rest 500 ms, and a move starts the wait over; nothing (no
// window at all) is made before then.
TEST_F(TrayTipTest, ShowsOnlyOnceThePointerHasRestedAndMakesNothingBefore) {
    moveOnIcon(0);
    user.at(300).trayNotification(WM_MOUSEMOVE, host::Point{1008, 758});
    user.at(799).expect([](MemoryDisplay& d) {
        expectHidden(d);
        EXPECT_EQ(d.windowCount(), 1u) << "only the program's own window before the pointer rests";
    });
    user.at(801).expect([](MemoryDisplay& d) { expectShown(d, "Launch the browser"); });
    harness::RunResult r = runWithIcon();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(notifications, (std::vector<LPARAM>{WM_MOUSEMOVE, WM_MOUSEMOVE})) << "the program hears the moves";
}

TEST_F(TrayTipTest, IconWithoutTipTextShowsNothingAndMakesNoWindow) {
    moveOnIcon(0);
    user.at(6000).expect([](MemoryDisplay& d) {
        expectHidden(d);
        EXPECT_EQ(d.windowCount(), 1u);
    });
    harness::RunResult r = runWithIcon("");
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

// Below-right of the pointer, moved only as far as needed to be on the screen: above the pointer
// in a tray at the bottom, left of it at the right edge. The classic look: black border, pale
// yellow inside.
TEST_F(TrayTipTest, ShowsNearThePointerWhollyOnTheScreen) {
    const struct {
        const char* name;
        host::Point pointer;
        std::function<host::Point(const host::Rect& tip)> expectedCorner;  // top-left
    } cases[] = {
        {"room below", {100, 100}, [](const host::Rect&) { return host::Point{100, 120}; }},
        {"bottom-right corner", {1020, 760},
         [](const host::Rect& t) { return host::Point{1024 - t.width(), 760 - t.height()}; }},
        {"top-left corner", {-5, -5}, [](const host::Rect&) { return host::Point{0, 15}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TipRun run;
        run.moveOnIcon(0, c.pointer);
        run.user.at(501).expect([&c](MemoryDisplay& d) {
            const auto* tip = shownTip(d);
            ASSERT_TRUE(tip);
            const host::Rect r = tip->info.rect;
            EXPECT_EQ((host::Point{r.left, r.top}), c.expectedCorner(r));
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, 1024);
            EXPECT_LE(r.bottom, 768);
            EXPECT_GT(r.width(), 30);
            EXPECT_GT(r.height(), 12);
            const host::Image& image = tip->frame.image;
            ASSERT_EQ(image.width, r.width());
            EXPECT_EQ(image.pixels.front(), 0xFF000000u) << "border";
            EXPECT_EQ(image.pixels.back(), 0xFF000000u) << "border";
            EXPECT_EQ(image.pixels[std::size_t(2 * image.width + image.width - 2)], 0xFFFFFFE1u) << "background";
        });
        harness::RunResult r = run.runWithIcon();
        EXPECT_TRUE(r.endedWith(0)) << describe(r);
    }
}

// Leaving, a press and the autopop each hide the tip. After a press or the autopop it stays
// hidden while the pointer stays on the icon, and comes back once the pointer has left and
// returned; after leaving it comes back on the next rest.
TEST_F(TrayTipTest, HidesOnLeavePressAndAutopopAndComesBackAfterLeaving) {
    const struct {
        const char* name;
        std::function<void(ScriptedUser&)> hideAt1000;
        host::Millis hiddenBy;
        bool backWithoutLeaving;
        std::vector<LPARAM> heard;  // by the program, besides the moves
    } cases[] = {
        {"leave", [](ScriptedUser& u) { u.at(1000).leaveTrayIcon(); }, 1001, true, {}},
        {"press", [](ScriptedUser& u) { u.at(1000).trayNotification(WM_LBUTTONDOWN); }, 1001, false, {WM_LBUTTONDOWN}},
        {"right press", [](ScriptedUser& u) { u.at(1000).trayNotification(WM_RBUTTONDOWN); }, 1001, false, {WM_RBUTTONDOWN}},
        {"autopop", [](ScriptedUser&) {}, 5501, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TipRun run;
        ScriptedUser& user = run.user;
        run.moveOnIcon(0);
        user.at(501).expect([](MemoryDisplay& d) { expectShown(d, "Launch the browser"); });
        c.hideAt1000(user);
        user.at(c.hiddenBy - 2).expect([&c](MemoryDisplay& d) {
            if (c.hiddenBy > 1001) expectShown(d, "Launch the browser");
        });
        user.at(c.hiddenBy).expect(expectHidden);
        run.moveOnIcon(6000);
        user.at(6600).expect([&c](MemoryDisplay& d) {
            if (c.backWithoutLeaving) expectShown(d, "Launch the browser");
            else expectHidden(d);
        });
        user.at(7000).leaveTrayIcon();
        run.moveOnIcon(7100);
        user.at(7599).expect(expectHidden);
        user.at(7601).expect([](MemoryDisplay& d) { expectShown(d, "Launch the browser"); });
        harness::RunResult r = run.runWithIcon();
        EXPECT_TRUE(r.endedWith(0)) << describe(r);
        std::vector<LPARAM> heard;
        for (LPARAM n : notifications)
            if (n != WM_MOUSEMOVE) heard.push_back(n);
        EXPECT_EQ(heard, c.heard);
    }
}

// The program changes its icon while the tip is up: a new text shows at once; no text, or a
// deleted icon, takes the tip away.
TEST_F(TrayTipTest, FollowsTheIconsRecordWhileShown) {
    moveOnIcon(0, {100, 100});
    user.at(501).expect([](MemoryDisplay& d) { expectShown(d, "Launch"); });
    user.at(1000).run([](MemoryDisplay& d) { modifyIcon(d, NIM_MODIFY, "Launch the browser now"); });
    user.at(1001).expect([](MemoryDisplay& d) {
        expectShown(d, "Launch the browser now");
        EXPECT_FALSE(d.findLabel("Launch", "tooltip"));
    });
    user.at(1500).run([](MemoryDisplay& d) { modifyIcon(d, NIM_MODIFY, ""); });
    user.at(1501).expect(expectHidden);
    moveOnIcon(1600, {100, 100});
    user.at(2101).expect(expectHidden);
    user.at(2200).run([](MemoryDisplay& d) { modifyIcon(d, NIM_MODIFY, "Launch"); });
    moveOnIcon(2300, {100, 100});
    user.at(2801).expect([](MemoryDisplay& d) { expectShown(d, "Launch"); });
    user.at(3000).run([](MemoryDisplay& d) { modifyIcon(d, NIM_DELETE, ""); });
    user.at(3001).expect(expectHidden);
    harness::RunResult r = runWithIcon("Launch");
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

TEST_F(TrayTipTest, GoesWithTheIconsWindow) {
    moveOnIcon(0, {100, 100});
    user.at(501).expect([](MemoryDisplay& d) { expectShown(d, "Launch"); });
    user.at(1000).run([](MemoryDisplay& d) { DestroyWindow(HWND(d.trayIcons().at(0).window)); });
    user.at(1001).expect([](MemoryDisplay& d) {
        expectHidden(d);
        EXPECT_EQ(d.windowCount(), 0u) << "the tip window went with the icon's window";
    });
    harness::RunResult r = runWithIcon("Launch");
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

}  // namespace
