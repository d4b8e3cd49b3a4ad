#include "launcher_fixture.h"

#include "host/memory/screenshot.h"

namespace launcher_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class TrayMenuTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        // A second screen left of and above the primary one.
        desktop.display.setScreen({-1280, -300, 1024, 768});
    }
    // What the launcher's state looks like now.
    static std::string state(host::MemoryDisplay& d) {
        // Puts four facts in one string, such as "enabled,&Disable,1 icon,grabbed", so one
        // comparison covers them together. It reads form1, so it must be called from a step during
        // the run.
        return std::string(form1->LaunchEnabled ? "enabled" : "disabled") + "," + form1->Disable1->Caption + "," +
               std::to_string(d.trayIcons().size()) + " icon," +
               (d.hotKeyGrabbed(host::ModControl, VK_F12) ? "grabbed" : "free");
    }
};

TEST_F(TrayMenuTest, ButtonPressesOpenTheMenuAtThePointer) {
    struct Case {
        unsigned notification;
        host::Point pointer;
    };
    // 513 and 516 are WM_LBUTTONDOWN and WM_RBUTTONDOWN. The negative points lie on the second
    // screen and test that signs survive being packed into a message.
    const Case cases[] = {{513, {700, 600}}, {516, {12, 3}}, {513, {-300, -20}}, {516, {-1, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.notification) + " at " + std::to_string(c.pointer.x) + "," +
                     std::to_string(c.pointer.y));
        user.trayNotification(c.notification, c.pointer).expect([c](host::MemoryDisplay& d) {
            const auto* menu = d.topmostVisible();
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->info.role, host::WindowRole::PopupMenu);
            EXPECT_EQ(menu->info.rect.left, c.pointer.x);
            EXPECT_EQ(menu->info.rect.top, c.pointer.y);
            const std::string x = std::to_string(c.pointer.x), y = std::to_string(c.pointer.y);
            // The point travels as two 16-bit halves, x low and y high. Cutting to 16 bits first
            // keeps a negative x from spilling into y's half: (-300, -20) gives 0xFED4 and 0xFFEC,
            // packed 0xFFECFED4.
            const std::string packed =
                win32::journalArg(win32::Hex{std::uint32_t(std::uint16_t(c.pointer.x) | (std::uint32_t(std::uint16_t(c.pointer.y)) << 16))});
            const std::string form = std::to_string(HWND(form1->Handle).value);
            // The pointer is read when the notification arrives, and the menu opens later, from
            // the posted message 1126, at the point carried in it. SetForegroundWindow has to come
            // before the popup, or Windows would leave the menu open when the user clicks
            // elsewhere.
            EXPECT_THAT(journalNow({"GetCursorPos", "PostMessageA", "SetForegroundWindow", "TPopupMenu.Popup",
                                    "TrackPopupMenu"}),
                        ElementsAre("GetCursorPos()", "PostMessageA(" + form + ", 1126, 0, " + packed + ")",
                                    "SetForegroundWindow(" + form + ")", "TPopupMenu.Popup(" + x + ", " + y + ")",
                                    ::testing::MatchesRegex("TrackPopupMenu\\([0-9]+, 0x2, " + x + ", " + y +
                                                            ", 0, [0-9]+, NULL\\)")));
            // The next case expects exactly its own five lines, so this one's must go.
            win32::session().journal().clear();
        });
        user.pressKey(VK_ESCAPE);
    }
    closeFromMenu();
    harness::RunResult r = runLauncher();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

TEST_F(TrayMenuTest, OtherNotificationsDoNothing) {
    // The mouse messages from WM_MOUSEMOVE to WM_MBUTTONDBLCLK, less 513 and 516, the two presses
    // that open the menu.
    const unsigned fromThePointer[] = {512, 514, 515, 517, 518, 519, 520, 521};
    for (unsigned n : fromThePointer) user.trayNotification(n, host::Point{40, 40});
    // Numbers no pointer makes reach the form only when a program sends them.
    user.run([](host::MemoryDisplay&) {
        // 0x10201 and 0x10204 carry 513 and 516 in their low word with a bit set above it, so a
        // handler that looked at the low word alone would open the menu.
        for (LPARAM n : {0, 1125, 0x10201, 0x10204}) SendMessageA(form1->Handle, WM_TRAYICON, 1, n);
    });
    user.expect([](host::MemoryDisplay& d) {
        EXPECT_THAT(journalNow({"GetCursorPos", "PostMessageA", "TPopupMenu.Popup"}), IsEmpty());
        EXPECT_THAT(d.visibleWindows(), IsEmpty());
    });
    closeFromMenu();
    harness::RunResult r = runLauncher();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

TEST_F(TrayMenuTest, DismissedMenuChangesNothing) {
    user.pressTrayIcon(3, {600, 700}).pressKey(VK_ESCAPE);
    user.pressTrayIcon(1, {600, 700}).click({10, 10});
    user.expect([](host::MemoryDisplay& d) {
        EXPECT_EQ(state(d), "enabled,&Disable,1 icon,grabbed");
        EXPECT_THAT(d.visibleWindows(), IsEmpty());
    });
    closeFromMenu();
    harness::RunResult r = runLauncher();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

TEST_F(TrayMenuTest, DisableAndEnableToggleCaptionAndFlag) {
    user.pressTrayIcon(1, {600, 700}).expect([](host::MemoryDisplay& d) {
        ASSERT_TRUE(d.topmostVisible()) << "no menu";
        EXPECT_TRUE(host::saveWindowPng(d, d.topmostVisible()->id, host::artifactPath("launcher_tray_menu_disable.png")));
    });
    // The tip stays "Harnolt" in either state: the icon is never modified.
    const auto tipIsHarnolt = [](host::MemoryDisplay& d) {
        ASSERT_EQ(d.trayIcons().size(), 1u);
        EXPECT_EQ(d.trayIcons()[0].icon.tip, "Harnolt");
    };
    user.chooseMenuItem("&Disable").expect([](host::MemoryDisplay& d) { EXPECT_EQ(state(d), "disabled,&Enable,1 icon,grabbed"); });
    user.expect(tipIsHarnolt);
    user.pressHotKey(host::ModControl, VK_F12);
    user.pressTrayIcon(3, {600, 700}).expect([](host::MemoryDisplay& d) {
        EXPECT_TRUE(d.findLabel("&Enable", "menuitem"));
        EXPECT_FALSE(d.findLabel("&Disable", "menuitem"));
        ASSERT_TRUE(d.topmostVisible()) << "no menu";
        EXPECT_TRUE(host::saveWindowPng(d, d.topmostVisible()->id, host::artifactPath("launcher_tray_menu_enable.png")));
    });
    user.chooseMenuItem("&Enable", 3).expect([](host::MemoryDisplay& d) { EXPECT_EQ(state(d), "enabled,&Disable,1 icon,grabbed"); });
    user.expect(tipIsHarnolt);
    user.pressHotKey(host::ModControl, VK_F12);
    closeFromMenu();
    harness::RunResult r = runLauncher();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(desktop.machine.starts().size(), 1u) << "only the press while enabled starts";
    EXPECT_THAT(only(r.journal, {"Shell_NotifyIconA"}),
                ElementsAre(StartsWith("Shell_NotifyIconA(0, "), StartsWith("Shell_NotifyIconA(2, ")))
            << "added once, deleted at Close, never modified";
}

TEST_F(TrayMenuTest, CloseInEitherStateTakesEverythingDownAndEnds) {
    for (bool disableFirst : {false, true}) {
        SCOPED_TRACE(disableFirst ? "disabled" : "enabled");
        harness::MemoryDesktop run;
        run.machine.seedRegistry(commandKeyWith("@=\"C:\\\\b.exe\""));
        if (disableFirst) run.user.pressTrayIcon(1, {5, 5}).chooseMenuItem("&Disable");
        // Drops the lines of the start, whose Shell_NotifyIconA call that added the icon would
        // otherwise head the list below.
        run.user.run([](host::MemoryDisplay&) { win32::session().journal().clear(); });
        run.user.pressTrayIcon(1, {5, 5}).chooseMenuItem("&Close");
        harness::RunResult r = run.run(runEntry, &harnoltResources());
        EXPECT_EQ(r.end, harness::RunResult::End::Returned) << describe(r);
        EXPECT_EQ(r.exitCode, 0);
        // The order is the rule here: icon, hot key and string buffer go before the form closes,
        // and the quit message comes last. A CreateProcessA would show as an extra entry.
        EXPECT_THAT(only(r.journal, {"Shell_NotifyIconA", "UnregisterHotKey", "StrDispose", "TCustomForm.Close",
                                     "PostQuitMessage", "CreateProcessA"}),
                    ElementsAre(::testing::MatchesRegex(R"(Shell_NotifyIconA\(2, \{cbSize=88, .*uFlags=0, .*\}\))"),
                                ::testing::MatchesRegex(R"(UnregisterHotKey\([0-9]+, 1124\))"), "StrDispose(ptr)",
                                "TCustomForm.Close()", "PostQuitMessage(0)"));
        EXPECT_THAT(run.display.trayIcons(), IsEmpty());
        EXPECT_FALSE(run.display.hotKeyGrabbed(host::ModControl, VK_F12)) << "Ctrl+F12 is free for others";
    }
}

// Messages that wait in the queue behind the menu's "&Close" command.
TEST_F(TrayMenuTest, MessagesWaitingBehindCloseDoNothing) {
    // post is a function because form1 exists only once the launcher runs; the handles are looked
    // up at the call.
    struct Waiting {
        const char* name;
        std::function<void()> post;
    };
    const Waiting cases[] = {
        {"hot key", [] { PostMessageA(form1->Handle, WM_HOTKEY, HOTKEY_ID, MAKELPARAM(MOD_CONTROL, VK_F12)); }},
        {"tray menu", [] { PostMessageA(form1->Handle, WM_SHOWTRAYMENU, 0, MAKELPARAM(5, 5)); }},
        {"second close", [] { PostMessageA(Application->Handle, WM_COMMAND, form1->Close1->Command(), 0); }},
    };
    for (const Waiting& c : cases) {
        SCOPED_TRACE(c.name);
        harness::MemoryDesktop run;
        run.machine.seedRegistry(commandKeyWith("@=\"C:\\\\b.exe\""));
        // Lets a start succeed, so a hot key that was wrongly obeyed would show up in starts() as
        // well as in the journal.
        run.machine.allowStart("C:\\b.exe");
        run.user.run([&](host::MemoryDisplay&) {
            win32::session().journal().clear();
            // As the menu posts it when "&Close" is chosen, with the other message behind it.
            PostMessageA(Application->Handle, WM_COMMAND, form1->Close1->Command(), 0);
            // Posting only queues, and both posts happen in one step, so the second message is
            // already waiting when the close is handled.
            c.post();
        });
        harness::RunResult r = run.run(runEntry, &harnoltResources());
        EXPECT_TRUE(r.endedWith(0)) << describe(r);
        // Each teardown call appears once. A second close would repeat them, a late hot key would
        // add CreateProcessA, and a late menu TPopupMenu.Popup.
        EXPECT_THAT(only(r.journal, {"Shell_NotifyIconA", "UnregisterHotKey", "StrDispose", "TCustomForm.Close",
                                     "CreateProcessA", "TPopupMenu.Popup", "MessageDlg"}),
                    ElementsAre(::testing::StartsWith("Shell_NotifyIconA(2"), ::testing::StartsWith("UnregisterHotKey"),
                                "StrDispose(ptr)", "TCustomForm.Close()"));
        EXPECT_TRUE(run.machine.starts().empty());
    }
}

}  // namespace
}  // namespace launcher_test
