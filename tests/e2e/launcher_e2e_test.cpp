// The installed launcher on a desktop with a tray: its icon, its hot key, its menu, and the log-on
// entry that starts it.
#include <xcb/xcb.h>

#include <set>

#include "e2e_fixture.h"

namespace e2e {
namespace {

constexpr xcb_keysym_t kEscape = 0xff1b;
constexpr xcb_keysym_t kReturn = 0xff0d;

class LauncherE2eTest : public E2eTest {
protected:
    void SetUp() override {
        install();
        startTray();
    }
    // The launcher started, its icon docked and Ctrl+F12 taken.
    Process startDocked() {
        Process launcher = start("harnolt.exe");
        icon = waitOneIcon();
        EXPECT_NE(icon, 0u) << "the icon never docked";
        EXPECT_TRUE(waitFor([&] { return hotKeyHeld(); })) << "Ctrl+F12 never grabbed";
        return launcher;
    }
    // A press on the icon, then a menu item by its accelerator; the menu is gone after.
    void choose(int button, xcb_keysym_t item) {
        pressOn(icon, button);
        ASSERT_TRUE(waitMenuReady(waitPopup())) << "no menu after button " << button;
        probe.tap(item);
        ASSERT_TRUE(waitFor([&] { return shownPopup() == 0; })) << "the menu stayed";
    }

    xcb_window_t icon = 0;
};

TEST_F(LauncherE2eTest, HotKeyStartsTheBrowserOncePerPressAndLeavesNoZombie) {
    Process launcher = startDocked();
    ASSERT_NE(icon, 0u);
    EXPECT_NE(probe.parent(icon), probe.root());
    screenshot("docked");

    pressHotKey();
    ASSERT_TRUE(waitRecords(1));
    EXPECT_TRUE(records()[0].args.empty()) << "the browser was started with arguments";
    pressHotKey();
    pressHotKey();
    ASSERT_TRUE(waitRecords(3));

    // Each press a process of its own, and each one reaped by the launcher.
    std::set<pid_t> pids;
    for (const Record& record : records()) pids.insert(record.pid);
    EXPECT_EQ(pids.size(), 3u);
    EXPECT_TRUE(waitFor([&] { return zombieChildren(launcher.pid()).empty(); }))
        << zombieChildren(launcher.pid()).size() << " zombies under the launcher";
    EXPECT_TRUE(launcher.running());
    EXPECT_EQ(records().size(), 3u);
}

TEST_F(LauncherE2eTest, CloseFromTheMenuLeavesTheTrayAndFreesTheHotKey) {
    Process launcher = startDocked();
    ASSERT_NE(icon, 0u);
    pressOn(icon, 3);
    ASSERT_TRUE(waitMenuReady(waitPopup()));
    screenshot("menu");
    probe.tap('c');

    EXPECT_EQ(launcher.waitExit(), 0);
    EXPECT_TRUE(waitFor([&] { return probe.dockedIcons().empty(); }));
    EXPECT_TRUE(waitFor([&] { return !hotKeyHeld(); }));
}

TEST_F(LauncherE2eTest, SecondLauncherEndsAtOnceLeavingOneIconAndOneGrab) {
    Process first = startDocked();
    ASSERT_NE(icon, 0u);

    Process second = start("harnolt.exe");
    EXPECT_EQ(second.waitExit(), 0);
    EXPECT_EQ(probe.dockedIcons(), std::vector<xcb_window_t>{icon});
    EXPECT_TRUE(hotKeyHeld());
    EXPECT_TRUE(first.running());

    // The key still belongs to the first one.
    pressHotKey();
    EXPECT_TRUE(waitRecords(1));
}

TEST_F(LauncherE2eTest, DisableFromTheMenuStopsTheHotKeyAndEnableBringsItBack) {
    Process launcher = startDocked();
    ASSERT_NE(icon, 0u);
    // Either button opens the menu; Escape leaves it without a choice.
    choose(1, kEscape);
    EXPECT_TRUE(launcher.running());

    choose(3, 'd');
    pressHotKey();
    // The launcher handles its input in order: once this menu shows, the press above was dealt
    // with, and a browser it started would have been running since.
    // The other button: a second press of the same one this soon would be a double click.
    pressOn(icon, 1);
    ASSERT_TRUE(waitMenuReady(waitPopup()));
    screenshot("disabled-menu");
    probe.tap('e');
    ASSERT_TRUE(waitFor([&] { return shownPopup() == 0; }));
    EXPECT_TRUE(records().empty()) << "a press while disabled started the browser";

    pressHotKey();
    ASSERT_TRUE(waitRecords(1));
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(LauncherE2eTest, LogOnStartsTheInstalledLauncher) {
    ASSERT_EQ(prefixTool({"logon"}), 0);
    icon = waitOneIcon();
    ASSERT_NE(icon, 0u) << "log-on started no launcher";
    EXPECT_EQ(prefixPrograms().size(), 1u);
    pressHotKey();
    EXPECT_TRUE(waitRecords(1));
}

TEST_F(LauncherE2eTest, BrowserThatDoesNotExistShowsTheErrorBoxOnAPress) {
    ASSERT_EQ(prefixTool({"reg", "add", "HKCR\\http\\shell\\open\\command", "/ve", "/d",
                          "\"Z:\\nowhere\\browser\" \"%1\"", "/f"}),
              0);
    Process launcher = startDocked();
    ASSERT_NE(icon, 0u);
    pressHotKey();
    const xcb_window_t box = waitActiveTopLevel("#32770", "Error");
    ASSERT_NE(box, 0u) << "no error box";
    screenshot("no-browser");
    const host::Point origin = probe.rootOrigin(box);
    probe.moveTo({origin.x + 10, origin.y + 10});
    probe.tap(0xff0d);  // XK_Return
    EXPECT_TRUE(waitFor([&] { return findTopLevel("#32770", "Error") == 0; }));
    EXPECT_TRUE(launcher.running());
    EXPECT_TRUE(records().empty());
}

// What another client may send (SendEvent) to each of the launcher's windows; none of it is input.
struct SentToLauncher {
    const char* name;
    const char* where;  // "form", "application", "icon", "root", "menu", "menu item"
    uint8_t type;
    xcb_keysym_t key;  // key events; with Control for F12
    uint8_t button;
};

const SentToLauncher kSentHotKeys[] = {
    {"Ctrl+F12", "form", XCB_KEY_PRESS, 0xffc9, 0},
    {"Ctrl+F12", "application", XCB_KEY_PRESS, 0xffc9, 0},
    {"Ctrl+F12", "icon", XCB_KEY_PRESS, 0xffc9, 0},
    {"Ctrl+F12", "root", XCB_KEY_PRESS, 0xffc9, 0},
};
const SentToLauncher kSentClicksOnTheIcon[] = {
    {"right press", "icon", XCB_BUTTON_PRESS, 0, 3},
    {"right release", "icon", XCB_BUTTON_RELEASE, 0, 3},
    {"left press", "icon", XCB_BUTTON_PRESS, 0, 1},
    {"left release", "icon", XCB_BUTTON_RELEASE, 0, 1},
};
const SentToLauncher kSentToTheMenu[] = {
    {"c (Close)", "menu", XCB_KEY_PRESS, 'c', 0},
    {"d (Disable)", "menu", XCB_KEY_PRESS, 'd', 0},
    {"Return", "menu", XCB_KEY_PRESS, kReturn, 0},
    {"left press", "menu", XCB_BUTTON_PRESS, 0, 1},
    {"left release", "menu", XCB_BUTTON_RELEASE, 0, 1},
    {"right press", "menu", XCB_BUTTON_PRESS, 0, 3},
    {"right release", "menu", XCB_BUTTON_RELEASE, 0, 3},
};

class LauncherSentInputE2eTest : public LauncherE2eTest {
protected:
    // Each sent at a point near the first menu item, where a click would choose "Disable".
    void sendAll(const std::vector<SentToLauncher>& events, xcb_window_t menu = 0) {
        for (const SentToLauncher& sent : events) {
            SCOPED_TRACE(std::string(sent.name) + " sent to the " + sent.where);
            const std::string where = sent.where;
            const xcb_window_t window = where == "form"          ? anyTopLevel("Tform1")
                                        : where == "application" ? anyTopLevel("TApplication")
                                        : where == "icon"        ? icon
                                        : where == "root"        ? probe.root()
                                                                 : menu;
            ASSERT_NE(window, 0u);
            const host::Point origin = probe.rootOrigin(window);
            const uint16_t state = sent.key == 0xffc9 ? XCB_MOD_MASK_CONTROL : 0;
            probe.sendInput(window, sent.type, sent.key ? probe.keycode(sent.key) : sent.button, state,
                            {origin.x + 12, origin.y + 8});
        }
    }
    // The user opens the menu: once it holds the input, the launcher has handled all that came before.
    xcb_window_t openMenu() {
        pressOn(icon, 3);
        const xcb_window_t menu = waitPopup();
        EXPECT_TRUE(waitMenuReady(menu)) << "the user's click opened no menu";
        return menu;
    }
    void closeMenu() {
        probe.tap(kEscape);
        EXPECT_TRUE(waitFor([&] { return shownPopup() == 0; })) << "Escape left the menu open";
    }
};

TEST_F(LauncherSentInputE2eTest, SentHotKeysStartNothingWhileTheUsersPressStartsTheBrowser) {
    Process launcher = startDocked();
    ASSERT_NE(icon, 0u);
    sendAll({std::begin(kSentHotKeys), std::end(kSentHotKeys)});
    pressHotKey();
    ASSERT_TRUE(waitRecords(1));
    openMenu();
    EXPECT_EQ(records().size(), 1u) << "a sent Ctrl+F12 started the browser";
    closeMenu();
}

TEST_F(LauncherSentInputE2eTest, SentClicksOnTheIconOpenNoMenu) {
    Process launcher = startDocked();
    ASSERT_NE(icon, 0u);
    sendAll({std::begin(kSentClicksOnTheIcon), std::end(kSentClicksOnTheIcon)});
    // An open menu would hold the keyboard: the user's press would not reach the hot key.
    pressHotKey();
    EXPECT_TRUE(waitRecords(1)) << "a sent click opened the menu";
    EXPECT_EQ(shownPopup(), 0u);
}

TEST_F(LauncherSentInputE2eTest, SentKeysAndClicksInTheMenuChooseNothing) {
    Process launcher = startDocked();
    ASSERT_NE(icon, 0u);
    const xcb_window_t menu = openMenu();
    ASSERT_NE(menu, 0u);
    sendAll({std::begin(kSentToTheMenu), std::end(kSentToTheMenu)}, menu);
    EXPECT_EQ(shownPopup(), menu) << "the menu closed on input sent to it";
    closeMenu();
    EXPECT_TRUE(launcher.running()) << "a sent key closed the launcher";
    pressHotKey();
    EXPECT_TRUE(waitRecords(1)) << "a sent key or click disabled the launcher";
}

class LauncherWithoutTrayE2eTest : public LauncherE2eTest {
protected:
    void SetUp() override { install(); }
};

TEST_F(LauncherWithoutTrayE2eTest, IconDocksInEveryTrayThatStarts) {
    Process launcher = start("harnolt.exe");
    ASSERT_TRUE(waitFor([&] { return hotKeyHeld(); }));
    EXPECT_TRUE(probe.dockedIcons().empty());
    startTray();
    icon = waitOneIcon();
    ASSERT_NE(icon, 0u) << "the icon never docked in the late tray";

    tray.stop();
    ASSERT_TRUE(waitFor([&] { return probe.dockedIcons().empty(); }));
    startTray();
    icon = waitOneIcon();
    ASSERT_NE(icon, 0u) << "the icon never docked in the restarted tray";
    choose(3, 'c');
    EXPECT_EQ(launcher.waitExit(), 0);
}

TEST_F(LauncherWithoutTrayE2eTest, MissingBrowserCommandShowsTheErrorBoxAndEndsAfterEnter) {
    ASSERT_EQ(prefixTool({"reg", "delete", "HKCR\\http\\shell\\open\\command", "/f"}), 0);
    startTray();
    Process launcher = start("harnolt.exe");
    const xcb_window_t box = waitActiveTopLevel("#32770", "Harnolt");
    ASSERT_NE(box, 0u) << "no message box";
    screenshot("registry-error");
    const host::Point origin = probe.rootOrigin(box);
    probe.moveTo({origin.x + 10, origin.y + 10});
    probe.tap(0xff0d);  // XK_Return
    EXPECT_EQ(launcher.waitExit(), 0);
    EXPECT_TRUE(records().empty());
}

}  // namespace
}  // namespace e2e
