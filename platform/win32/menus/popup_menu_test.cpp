// TrackPopupMenu driven by the scripted user: choices, dismissals, placement, labels, and the
// program's own messages while the menu is open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/run_harness.h"
#include "host/memory/screenshot.h"
#include "win32/session.h"
#include <windows.h>
#include "win32/window_calls.h"

namespace {

using host::MemoryDisplay;
using host::ScriptedUser;

// Each test opens one popup menu on an in-memory desktop, lets a scripted user act on it, and
// compares the call's result and the owner's messages with what is expected. The script is queued
// before the desktop runs, because TrackPopupMenu blocks in its modal loop until something closes
// the menu. Most tests go through track(), which builds the owner and the menu, makes the call and
// then dispatches what is still waiting. The owner's window procedure writes to the shared list
// `received`, which track() clears at its start.
constexpr UINT kDisable = 1, kClose = 2;

// What the menu's owner received: "command:2", "posted:1", "timer:7".
std::vector<std::string> received;

// Handled messages return 0 after adding one string each, so the order of the list is the order of
// dispatch and a repeated timer tick would show as a second entry.
LRESULT CALLBACK ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: received.push_back("command:" + std::to_string(LOWORD(wParam))); return 0;
        case WM_USER: received.push_back("posted:" + std::to_string(wParam)); return 0;
        case WM_TIMER: received.push_back("timer:" + std::to_string(wParam)); return 0;
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// The class name and the title are what the beforeTrack callbacks pass to FindWindowA, so they
// must change together.
HWND makeOwner() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "MenuOwner";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "MenuOwner", "owner", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// The launcher's tray menu: "&Disable", a separator, "&Close".
HMENU trayMenu(UINT disableFlags = MF_STRING) {
    // The item indexes are 0, 1 (the separator) and 2, while the identifiers are 1 and 2. The
    // arrow key cases depend on this order.
    HMENU menu = CreatePopupMenu();
    // MF_STRING is zero, so passing MF_GRAYED alone still appends a text item.
    AppendMenuA(menu, disableFlags, kDisable, "&Disable");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kClose, "&Close");
    return menu;
}

// Hands the owner what is waiting for it.
void drain() {
    // A choice is posted to the owner, not sent, so it reaches `received` only when it is
    // dispatched here.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) DispatchMessageA(&msg);
}

// Gives null when the topmost visible window is not a popup menu, so callers assert on the result
// before they use it.
const MemoryDisplay::WindowView* openMenu(const MemoryDisplay& d) {
    const auto* top = d.topmostVisible();
    return top && top->info.role == host::WindowRole::PopupMenu ? top : nullptr;
}

// The defaults describe a plain call at (100, 200), and a test names only the fields it changes.
struct Track {
    UINT flags = 0;
    int x = 100, y = 200;
    UINT disableFlags = MF_STRING;
    // Runs inside the desktop once the owner and the menu exist, just before the call.
    std::function<void()> beforeTrack = nullptr;
};

// Runs one TrackPopupMenu on a fresh desktop whose user is scripted by `script`; returns its
// result, with `received` holding what reached the owner, the menu's messages included.
BOOL track(harness::MemoryDesktop& desktop, const Track& t, const std::function<void(ScriptedUser&)>& script) {
    received.clear();
    script(desktop.user);
    // Neither TRUE, FALSE nor an item identifier, so a run that never gets as far as the call
    // cannot pass for a dismissed menu.
    BOOL result = -1;
    harness::RunResult r = desktop.run([&] {
        HWND owner = makeOwner();
        HMENU menu = trayMenu(t.disableFlags);
        if (t.beforeTrack) t.beforeTrack();
        result = TrackPopupMenu(menu, t.flags, t.x, t.y, 0, owner, nullptr);
        // No window held the capture before the call, so none may hold it afterwards.
        EXPECT_FALSE(GetCapture());
        drain();
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_TRUE(desktop.display.scriptDone()) << "the menu closed before the script was done";
    for (const auto* w : desktop.display.visibleWindows()) EXPECT_NE(w->info.role, host::WindowRole::PopupMenu) << "the menu window is left";
    return result;
}

TEST(PopupMenu, ChoosesByButtonKeyAndMnemonicAndDismissesWithoutAChoice) {
    struct Case {
        const char* name;
        UINT flags;
        UINT disableFlags;
        std::function<void(ScriptedUser&)> script;
        BOOL result;
        std::vector<std::string> received;
    };
    auto esc = [](ScriptedUser& u) { u.pressKey(VK_ESCAPE); };
    const std::vector<Case> cases = {
        {"left button", 0, MF_STRING, [](ScriptedUser& u) { u.chooseMenuItem("&Close"); }, TRUE, {"command:2"}},
        {"right button with TPM_RIGHTBUTTON", TPM_RIGHTBUTTON, MF_STRING,
         [](ScriptedUser& u) { u.chooseMenuItem("&Disable", 3); }, TRUE, {"command:1"}},
        {"left button with TPM_RIGHTBUTTON", TPM_RIGHTBUTTON, MF_STRING,
         [](ScriptedUser& u) { u.chooseMenuItem("&Disable", 1); }, TRUE, {"command:1"}},
        {"right button ignored without TPM_RIGHTBUTTON", 0, MF_STRING,
         [&](ScriptedUser& u) { u.chooseMenuItem("&Close", 3); esc(u); }, TRUE, {}},
        {"mnemonic key", 0, MF_STRING, [](ScriptedUser& u) { u.pressKey('C'); }, TRUE, {"command:2"}},
        {"mnemonic character in either case", 0, MF_STRING,
         [](ScriptedUser& u) { u.run([](MemoryDisplay&) { win32::postMessage(GetCapture(), WM_CHAR, 'D'); }); },
         TRUE, {"command:1"}},
        {"Esc: shown, so nonzero, with no command", 0, MF_STRING, esc, TRUE, {}},
        {"press outside", 0, MF_STRING, [](ScriptedUser& u) { u.click({20, 20}); }, TRUE, {}},
        {"separator chooses nothing", 0, MF_STRING,
         [&](ScriptedUser& u) { u.clickLabel("", 1, "separator"); esc(u); }, TRUE, {}},
        {"grayed item chooses nothing, by click or mnemonic", 0, MF_GRAYED,
         [&](ScriptedUser& u) { u.chooseMenuItem("&Disable").pressKey('D'); esc(u); }, TRUE, {}},
        {"Down twice steps over the separator", 0, MF_STRING,
         [](ScriptedUser& u) { u.pressKey(VK_DOWN).pressKey(VK_DOWN).pressKey(VK_RETURN); }, TRUE, {"command:2"}},
        {"Down highlights a grayed item, Return there closes the menu without a choice", 0, MF_GRAYED,
         [](ScriptedUser& u) { u.pressKey(VK_DOWN).pressKey(VK_RETURN); }, TRUE, {}},
        {"Down passes a grayed item, Up wraps round", 0, MF_GRAYED,
         [](ScriptedUser& u) { u.pressKey(VK_DOWN).pressKey(VK_DOWN).pressKey(VK_UP).pressKey(VK_UP).pressKey(VK_RETURN); },
         TRUE, {"command:2"}},
        {"TPM_RETURNCMD returns the identifier and posts nothing", TPM_RETURNCMD, MF_STRING,
         [](ScriptedUser& u) { u.chooseMenuItem("&Close"); }, BOOL(kClose), {}},
        {"TPM_RETURNCMD dismissed returns 0", TPM_RETURNCMD, MF_STRING, esc, 0, {}},
        {"TPM_NONOTIFY posts nothing", TPM_NONOTIFY, MF_STRING,
         [](ScriptedUser& u) { u.chooseMenuItem("&Close"); }, TRUE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::MemoryDesktop desktop;
        EXPECT_EQ(track(desktop, {.flags = c.flags, .disableFlags = c.disableFlags}, c.script), c.result);
        EXPECT_EQ(received, c.received);
    }
}

TEST(PopupMenu, OpensAtThePointAndMovesOnlyAsFarAsTheScreenAsks) {
    struct Case {
        const char* name;
        host::Rect screen;
        int x, y;
        UINT flags;
        // The size comes from the text layout, so the expected corner is worked out from the size
        // actually seen.
        std::function<host::Point(int w, int h)> corner;  // the expected top-left for the menu's size
    };
    const host::Rect primary{0, 0, 1024, 768};
    // The screens are given as left, top, right and bottom, so {-1280, 0, 1024, 768} is one area
    // 2304 wide that takes in the primary, and x = -1000 needs no move. In the left and top edge
    // case, right alignment puts x at -30 minus the width, which is then brought back to 0.
    const std::vector<Case> cases = {
        {"top-left at the point", primary, 100, 200, TPM_LEFTALIGN | TPM_TOPALIGN, [](int, int) { return host::Point{100, 200}; }},
        {"right and bottom alignment", primary, 500, 400, TPM_RIGHTALIGN | TPM_BOTTOMALIGN,
         [](int w, int h) { return host::Point{500 - w, 400 - h}; }},
        {"centred both ways", primary, 500, 400, TPM_CENTERALIGN | TPM_VCENTERALIGN,
         [](int w, int h) { return host::Point{500 - w / 2, 400 - h / 2}; }},
        {"right edge", primary, 1020, 200, 0, [](int w, int) { return host::Point{1024 - w, 200}; }},
        {"bottom-right corner", primary, 1023, 767, 0, [](int w, int h) { return host::Point{1024 - w, 768 - h}; }},
        {"left and top edges", primary, -30, -5, TPM_RIGHTALIGN, [](int, int) { return host::Point{0, 0}; }},
        {"negative coordinates on a screen left of the primary", {-1280, 0, 1024, 768}, -1000, 300, 0,
         [](int, int) { return host::Point{-1000, 300}; }},
        {"a screen above the primary", {0, -768, 1024, 768}, 10, -700, 0, [](int, int) { return host::Point{10, -700}; }},
        {"left edge of a negative screen", {-1280, 0, 1024, 768}, -1290, 300, 0,
         [](int, int) { return host::Point{-1280, 300}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::MemoryDesktop desktop;
        desktop.display.setScreen(c.screen);
        // Filled by the script while the menu is open, since the window is gone once track()
        // returns.
        host::Rect seen;
        track(desktop, {.flags = c.flags, .x = c.x, .y = c.y}, [&](ScriptedUser& u) {
            u.expect([&](MemoryDisplay& d) {
                 const auto* menu = openMenu(d);
                 ASSERT_TRUE(menu);
                 seen = menu->info.rect;
             }).pressKey(VK_ESCAPE);
        });
        // The edge cases depend on this minimum: a menu at x = 1020 that is more than 40 wide
        // passes the right edge at 1024 and has to move.
        ASSERT_GT(seen.width(), 40);
        ASSERT_GT(seen.height(), 20);
        host::Point corner = c.corner(seen.width(), seen.height());
        EXPECT_EQ(seen.left, corner.x);
        EXPECT_EQ(seen.top, corner.y);
    }
}

TEST(PopupMenu, ItemsArePublishedAsLabelsInScreenCoordinates) {
    harness::MemoryDesktop desktop;
    // At x = -600, labels left in client coordinates would have positive right edges and fail the
    // check against window.right, as long as the menu is narrower than 600.
    desktop.display.setScreen({-1280, 0, 1024, 768});
    std::vector<host::Label> labels;
    host::Rect window;
    track(desktop, {.x = -600, .y = 300, .disableFlags = MF_GRAYED}, [&](ScriptedUser& u) {
        u.expect([&](MemoryDisplay& d) {
             const auto* menu = openMenu(d);
             ASSERT_TRUE(menu);
             labels = d.labelsOf(menu->id);
             window = menu->info.rect;
         }).pressKey(VK_ESCAPE);
    });
    ASSERT_EQ(labels.size(), 3u);
    std::vector<std::string> seen;
    for (const auto& l : labels) {
        seen.push_back(l.role + ":" + l.text + ":" + (l.enabled ? "on" : "off"));
        EXPECT_GE(l.rect.left, window.left);
        EXPECT_LE(l.rect.right, window.right);
        EXPECT_GT(l.rect.height(), 0);
    }
    // The separator has no text, hence the two colons, and it counts as enabled because only the
    // grayed and disabled flags turn a label off.
    EXPECT_EQ(seen, (std::vector<std::string>{"menuitem:&Disable:off", "separator::on", "menuitem:&Close:on"}));
    EXPECT_LT(labels[0].rect.bottom, labels[2].rect.top);
    EXPECT_LE(labels[0].rect.top, window.top + 4) << "the first item starts at the top";
}

TEST(PopupMenu, ProgramMessagesAndTimersRunWhileTheMenuIsOpen) {
    harness::MemoryDesktop desktop;
    Track t;
    // Neither message is dispatched before the call, so both can reach the owner only through the
    // menu's own loop.
    t.beforeTrack = [] {
        HWND owner = FindWindowA("MenuOwner", "owner");
        PostMessageA(owner, WM_USER, 1, 0);
        SetTimer(owner, 7, 100, nullptr);
    };
    BOOL result = track(desktop, t, [](ScriptedUser& u) {
        // At 150 the 100 ms timer has fired once and its next tick is due at 200, so exactly one
        // timer entry is expected.
        u.at(150).expect([](MemoryDisplay& d) {
            EXPECT_TRUE(openMenu(d)) << "still open";
            EXPECT_EQ(received, (std::vector<std::string>{"posted:1", "timer:7"}));
        });
        u.chooseMenuItem("&Close");
    });
    EXPECT_EQ(result, TRUE);
    // The command comes last because it is posted when the menu closes and dispatched by drain().
    EXPECT_EQ(received, (std::vector<std::string>{"posted:1", "timer:7", "command:2"}));
}

TEST(PopupMenu, DestroyingTheOwnerWhileTheMenuIsOpenEndsIt) {
    harness::MemoryDesktop desktop;
    Track t{.flags = TPM_RETURNCMD};
    t.beforeTrack = [] {
        // The menu window belongs to the owner and is destroyed with it. The script is empty, so
        // this timer is what ends the loop.
        SetTimer(FindWindowA("MenuOwner", "owner"), 1, 50, [](HWND hwnd, UINT, UINT_PTR, DWORD) { DestroyWindow(hwnd); });
    };
    EXPECT_EQ(track(desktop, t, [](ScriptedUser&) {}), 0);
    EXPECT_EQ(desktop.display.visibleWindows().size(), 0u);
}

TEST(PopupMenu, QuitMessageClosesTheMenuAndReachesTheProgramsLoop) {
    harness::MemoryDesktop desktop;
    // This test does not use track(), whose drain() would take the quit message out of the queue
    // before it could be looked at.
    desktop.user.run([](MemoryDisplay&) { PostQuitMessage(5); });
    BOOL result = -1;
    int quitCode = -1;
    harness::RunResult r = desktop.run([&] {
        HWND owner = makeOwner();
        result = TrackPopupMenu(trayMenu(), TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
        MSG msg;
        // GetMessageA returns 0 only for WM_QUIT, so this shows that the modal loop passed the
        // quit message on instead of swallowing it.
        EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
        quitCode = static_cast<int>(msg.wParam);
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(quitCode, 5);
}

TEST(PopupMenu, JournalShowsTheCallAndNothingOfTheMenusOwnWindow) {
    harness::MemoryDesktop desktop;
    desktop.user.chooseMenuItem("&Close");
    std::string owner;
    harness::RunResult r = desktop.run([&] {
        HWND w = makeOwner();
        owner = std::to_string(w.value);
        HMENU menu = trayMenu();
        // Drops the entries made while creating the owner and the menu, so that what follows comes
        // from the call alone.
        win32::session().journal().clear();
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, -12, 34, 0, w, nullptr);
        // The exit code carries the menu's handle out of the run, for use in the expected text
        // below.
        return static_cast<int>(menu.value);
    });
    ASSERT_EQ(r.journal.size(), 1u) << r.journal.back();
    // TPM_LEFTALIGN is 0 and TPM_RIGHTBUTTON is 2, which gives 0x2.
    EXPECT_EQ(r.journal[0], "TrackPopupMenu(" + std::to_string(r.exitCode) + ", 0x2, -12, 34, 0, " + owner + ", NULL)");
}

TEST(PopupMenu, ScreenshotOfTheTrayMenu) {
    harness::MemoryDesktop desktop;
    bool saved = false;
    track(desktop, {.x = 300, .y = 200}, [&](ScriptedUser& u) {
        // Down comes first so that the picture shows a highlighted item.
        u.pressKey(VK_DOWN).expect([&](MemoryDisplay& d) {
             const auto* menu = openMenu(d);
             ASSERT_TRUE(menu);
             ASSERT_EQ(menu->frame.image.width, menu->info.rect.width());
             saved = host::saveWindowPng(d, menu->id, host::artifactPath("popup_menu.png"));
         }).pressKey(VK_ESCAPE);
    });
    EXPECT_TRUE(saved);
}

}  // namespace
