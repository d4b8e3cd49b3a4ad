// The installed uninstaller: its dialog, what it removes from the prefix on disk, its restart, and
// the log-on entry it leaves behind (none).
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "e2e_fixture.h"

namespace e2e {
namespace {

constexpr xcb_keysym_t kReturn = 0xff0d;
constexpr xcb_keysym_t kSpace = 0x20;
const std::string kUninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harnolt";
const std::string kRunKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class UninstallerE2eTest : public E2eTest {
protected:
    void SetUp() override {
        install();
        // The restart button runs this instead of restarting the machine.
        std::ofstream(path("settings"), std::ios::app) << "restart-command = " HARNOLT_RECORDER " restart\n";
    }
    bool programsGone() { return !exists("drive_c/windows/harnolt.exe") && !exists("drive_c/windows/harnuninst.exe"); }
    bool registryGone() { return !registryHas(kUninstallKey, "") && !registryHas(kRunKey, "Harnolt"); }

    // The dialog, shown; then Enter on it presses "restart", which runs the restart command.
    void restartFrom(xcb_window_t dialog, Process& uninstaller) {
        const host::Point origin = probe.rootOrigin(dialog);
        probe.moveTo({origin.x + 10, origin.y + 10});
        probe.sync();
        probe.tap(kReturn);
        ASSERT_TRUE(waitRecords(1)) << "restart ran nothing";
        EXPECT_EQ(records()[0].args, std::vector<std::string>{"restart"});
        EXPECT_EQ(uninstaller.waitExit(), 0);
    }
};

TEST_F(UninstallerE2eTest, RemovesProgramsAndEntriesThenRestarts) {
    Process uninstaller = start("harnuninst.exe");
    const xcb_window_t dialog = waitActiveTopLevel("#32770", "HarnUninst");
    ASSERT_NE(dialog, 0u) << "no uninstall dialog";
    EXPECT_TRUE(waitFor([&] { return programsGone() && registryGone(); }));
    EXPECT_TRUE(registryHas("HKCR\\http\\shell\\open\\command", "")) << "the browser's entry is not ours to remove";
    screenshot("done");

    restartFrom(dialog, uninstaller);

    // Log-on has nothing of ours left to start.
    ASSERT_EQ(prefixTool({"logon"}), 0);
    EXPECT_TRUE(prefixPrograms().empty());
}

TEST_F(UninstallerE2eTest, DragOnTheCaptionMovesTheDialogWhichStillAnswers) {
    Process uninstaller = start("harnuninst.exe");
    const xcb_window_t dialog = waitActiveTopLevel("#32770", "HarnUninst");
    ASSERT_NE(dialog, 0u) << "no uninstall dialog";
    const host::Point before = probe.rootOrigin(dialog);
    const host::Point grip{before.x + 40, before.y + 10};  // on the title, in the caption bar
    const host::Point moved{before.x + 60, before.y + 40};
    probe.moveTo(grip);
    probe.button(1, true);
    // A window manager drags on its own pointer grab: a move before it holds the pointer is lost.
    if (windowManager.pid()) {
        ASSERT_TRUE(waitFor([&] { return grabs.pointerGrabbed(); })) << "the window manager never took the drag";
    }
    probe.moveTo({grip.x + 30, grip.y + 20});
    probe.moveTo({grip.x + 60, grip.y + 40});
    probe.button(1, false);
    EXPECT_TRUE(waitFor([&] { return probe.rootOrigin(dialog) == moved; }))
        << "the dialog is at " << probe.rootOrigin(dialog).x << "," << probe.rootOrigin(dialog).y << ", not "
        << moved.x << "," << moved.y;
    screenshot("moved");

    // A drag is no click: the dialog still answers the keyboard where it now is.
    ASSERT_TRUE(waitFor([&] { return programsGone() && registryGone(); }));
    restartFrom(dialog, uninstaller);
}

TEST_F(UninstallerE2eTest, InputSentByAnotherClientDoesNotRestartWhileTheSameInputFromTheUserDoes) {
    Process uninstaller = start("harnuninst.exe");
    const xcb_window_t dialog = waitActiveTopLevel("#32770", "HarnUninst");
    ASSERT_NE(dialog, 0u) << "no uninstall dialog";
    ASSERT_TRUE(waitFor([&] { return programsGone() && registryGone(); }));
    const host::Rect size = probe.geometry(dialog);
    const host::Point origin = probe.rootOrigin(dialog);
    const auto shown = [&] { return probe.pixels(dialog, {0, 0, size.width(), size.height()}); };
    const host::Image before = shown();

    // Enter and Space as any client may send them, and clicks all over the dialog, "restart" too.
    for (xcb_keysym_t key : {kReturn, kSpace}) {
        probe.sendInput(dialog, XCB_KEY_PRESS, probe.keycode(key), 0, origin);
        probe.sendInput(dialog, XCB_KEY_RELEASE, probe.keycode(key), 0, origin);
    }
    for (int y = 4; y < size.height(); y += 8) {
        for (int x = 4; x < size.width(); x += 8) {
            probe.sendInput(dialog, XCB_BUTTON_PRESS, 1, 0, {origin.x + x, origin.y + y});
            probe.sendInput(dialog, XCB_BUTTON_RELEASE, 1, 0, {origin.x + x, origin.y + y});
        }
    }
    // Space held down by the user shows "restart" pushed in: all sent before it has been handled.
    probe.moveTo({origin.x + 4, origin.y + 4});
    probe.key(kSpace, true);
    EXPECT_TRUE(probe.waitForPixels(dialog, [&] {
        const host::Image now = shown();
        return findTopLevel("#32770", "HarnUninst") == dialog && !now.pixels.empty() && now.pixels != before.pixels;
    })) << "the dialog is gone, or its button never showed the press";
    EXPECT_TRUE(records().empty()) << "sent input ran the restart command";

    probe.key(kSpace, false);
    ASSERT_TRUE(waitRecords(1)) << "the user's Space ran nothing";
    EXPECT_EQ(uninstaller.waitExit(), 0);
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(UninstallerE2eTest, ProgramThatCannotBeRemovedLeavesTheRestAndReportsIncomplete) {
    // A folder where the launcher was: deleting it as a file fails, whoever runs the test.
    const std::string launcher = path("drive_c/windows/harnolt.exe");
    std::filesystem::remove(launcher);
    std::filesystem::create_directories(launcher + "/in-use");

    Process uninstaller = start("harnuninst.exe");
    const xcb_window_t dialog = waitActiveTopLevel("#32770", "HarnUninst");
    ASSERT_NE(dialog, 0u) << "no uninstall dialog";
    EXPECT_TRUE(waitFor([&] { return !exists("drive_c/windows/harnuninst.exe"); }));
    EXPECT_TRUE(waitFor([&] { return registryGone(); }));
    EXPECT_TRUE(exists("drive_c/windows/harnolt.exe/in-use"));
    screenshot("incomplete");

    restartFrom(dialog, uninstaller);
}

TEST_F(UninstallerE2eTest, ReadOnlyRegistryKeepsTheEntriesAndReportsIncomplete) {
    chmod(path("system.reg").c_str(), 0444);
    if (auto why = whyNobodyCannotRun("harnuninst.exe")) GTEST_SKIP() << *why;

    Process uninstaller = startUnprivileged("harnuninst.exe");
    const xcb_window_t dialog = waitActiveTopLevel("#32770", "HarnUninst");
    ASSERT_NE(dialog, 0u) << "no uninstall dialog";
    EXPECT_TRUE(waitFor([&] { return programsGone(); }));
    screenshot("read-only-registry");

    restartFrom(dialog, uninstaller);
    // Looked at once the dialog has ended, so its every attempt is over.
    EXPECT_TRUE(registryHas(kUninstallKey, ""));
    EXPECT_TRUE(registryHas(kRunKey, "Harnolt"));
}

}  // namespace
}  // namespace e2e
