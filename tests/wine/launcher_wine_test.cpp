// The launcher under Wine: its icon in the tray, a second start, the menu, the hot key with
// launching disabled and enabled, Close, and its two error boxes.
#include "wine_fixture.h"

namespace wine {
namespace {

class LauncherWineTest : public WineTest {
protected:
    void SetUp() override {
        WineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(reg({"add", "HKCR\\http\\shell\\open\\command", "/ve", "/d", "\"C:\\windows\\recorder.exe\" \"%1\"",
                       "/f"}),
                  0);
    }
    // A press on the icon, once the tray's tip for it (a window of explorer.exe that may cover
    // the icon and the menu) has gone with the pointer; the menu, once shown.
    xcb_window_t openMenu() {
        probe.moveTo({300, 300});
        EXPECT_TRUE(waitFor([&] { return shownPopup("explorer.exe") == 0; })) << "the icon's tip stayed";
        clickOn(icon, 1);
        xcb_window_t menu = 0;
        if (!waitFor([&] { return (menu = shownPopup()) != 0; })) {
            ADD_FAILURE() << "no menu";
            screenshot("no-menu");
        }
        return menu;
    }
    // The menu's first or last item; the menu is gone after.
    void choose(bool firstItem) { chooseIn(openMenu(), firstItem); }
    // Wine's menu takes the mouse once it tracks it, which shows as the item under the pointer
    // drawn highlighted: a click before that closes the menu without a choice.
    void chooseIn(xcb_window_t menu, bool firstItem) {
        ASSERT_NE(menu, 0u);
        const host::Rect area = probe.geometry(menu);
        const host::Point origin = probe.rootOrigin(menu);
        const int row = firstItem ? 10 : area.height() - 10;
        probe.moveTo({origin.x + area.width() / 2, origin.y + row});
        ASSERT_TRUE(probe.waitForPixels(menu, [&] { return highlighted(menu, row); })) << "the item never lit up";
        probe.button(1, true);
        probe.button(1, false);
        ASSERT_TRUE(waitFor([&] { return shownPopup() == 0; })) << "the menu stayed";
    }

    void pressOverIcon() { pressHotKeyOver(icon); }

    // Whether the menu's row at y is drawn in the highlight's colour (a blue), as under the pointer.
    bool highlighted(xcb_window_t menu, int y) {
        const host::Rect area = probe.geometry(menu);
        const host::Image line = probe.pixels(menu, {0, y, area.width(), y + 1});
        int blue = 0;
        for (std::uint32_t pixel : line.pixels) {
            const int r = (pixel >> 16) & 0xFF, b = pixel & 0xFF;
            if (b > r + 60) ++blue;
        }
        return blue > area.width() / 2;
    }

    xcb_window_t icon = 0;
};

TEST_F(LauncherWineTest, DocksAndIsDisabledEnabledAndClosedFromItsMenu) {
    Process launcher = start("harnolt.exe");
    icon = waitOneIcon();
    ASSERT_NE(icon, 0u) << "the icon never docked";
    screenshot("docked");

    // A second start finds the first and ends at once.
    EXPECT_EQ(start("harnolt.exe").waitExit(), 0);

    // A press starts the browser, without arguments.
    pressOverIcon();
    ASSERT_TRUE(waitFor([&] { return records().size() == 1; })) << "the browser never started";
    EXPECT_EQ(records()[0], "\"C:\\windows\\recorder.exe\"");

    // The menu opens at the icon, where the pointer is.
    const xcb_window_t menu = openMenu();
    ASSERT_NE(menu, 0u);
    const host::Point at = probe.rootOrigin(icon);
    const host::Point menuAt = probe.rootOrigin(menu);
    EXPECT_LE(std::abs(menuAt.x - at.x), 40) << "menu at " << menuAt.x << "," << menuAt.y;
    EXPECT_LE(std::abs(menuAt.y - at.y), 60) << "menu at " << menuAt.x << "," << menuAt.y;
    screenshot("menu");

    // Disabled, a press starts nothing; enabled again, a press starts the browser.
    chooseIn(menu, true);
    pressOverIcon();
    choose(true);
    pressOverIcon();
    ASSERT_TRUE(waitFor([&] { return records().size() >= 2; })) << "the browser never started again";

    // Close ends the launcher with 0 and takes its icon away. Every press was handled by then;
    // once the browsers it started have ended, their records are all there.
    choose(false);
    EXPECT_EQ(launcher.waitExit(), 0);
    EXPECT_TRUE(waitFor([&] { return probe.dockedIcons().empty(); })) << "the icon stayed";
    EXPECT_TRUE(waitFor([&] { return !windowsProgramRunning("recorder.exe"); }));
    EXPECT_EQ(records().size(), 2u) << "the press while disabled started the browser";
}

// Where the browser's command cannot be read, the launcher says so in a box with its title and
// ends with 0 once it is closed, without an icon.
TEST_F(LauncherWineTest, WithoutTheBrowsersCommandItSaysSoAndEnds) {
    ASSERT_EQ(reg({"delete", "HKCR\\http\\shell\\open\\command", "/f"}), 0);
    Process launcher = start("harnolt.exe");
    xcb_window_t box = 0;
    ASSERT_TRUE(waitFor([&] { return (box = findTopLevel("Harnolt")) != 0; })) << "no box";
    EXPECT_TRUE(waitForText(box));
    screenshot("open-registry-error");
    clickOn(box, 1, 5, 5);
    probe.tap(0xff0d);  // Return
    EXPECT_EQ(launcher.waitExit(), 0);
    EXPECT_TRUE(probe.dockedIcons().empty());
}

// A browser that is not there: each press shows the error box, and the launcher goes on.
TEST_F(LauncherWineTest, ABrowserThatIsNotThereIsReportedAtThePress) {
    ASSERT_EQ(reg({"add", "HKCR\\http\\shell\\open\\command", "/ve", "/d", "C:\\missing\\browser.exe", "/f"}), 0);
    Process launcher = start("harnolt.exe");
    icon = waitOneIcon();
    ASSERT_NE(icon, 0u) << "the icon never docked";
    pressOverIcon();
    xcb_window_t box = 0;
    ASSERT_TRUE(waitFor([&] { return (box = findTopLevel("Error")) != 0; })) << "no error box";
    EXPECT_TRUE(waitForText(box));
    screenshot("browse-file-error");
    clickOn(box, 1, 5, 5);
    probe.tap(0xff0d);  // Return
    EXPECT_TRUE(waitFor([&] { return findTopLevel("Error") == 0; })) << "the box stayed";
    EXPECT_FALSE(launcher.waitExit(0)) << "the launcher ended";
    EXPECT_EQ(probe.dockedIcons().size(), 1u);
}

}  // namespace
}  // namespace wine
