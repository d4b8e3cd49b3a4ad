// harnolt-prefix on a desktop: start waits for the real launcher and says what it became, a
// second start on the same display says why it ended, and status tells what runs.
#include <xcb/xcb.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "e2e_fixture.h"

namespace e2e {
namespace {

constexpr xcb_keysym_t kReturn = 0xff0d;

class PrefixToolE2eTest : public E2eTest {
protected:
    void SetUp() override {
        // The log-on and menu entries go to the test's folder, never the user's.
        environment = {"XDG_CONFIG_HOME=" + path("../config"), "XDG_DATA_HOME=" + path("../share")};
        install();
        startTray();
    }
    // The tool's output of this run alone (the fixture's log holds every run's).
    std::string toolSaid(const std::vector<std::string>& args, int& status) {
        const std::size_t before = logText().size();
        status = prefixTool(args);
        return logText().substr(before);
    }
};

TEST_F(PrefixToolE2eTest, StartSaysTheLauncherIsReadyAlreadyRunsOrIsRefusedBesideAnotherPrefixsOnTheDisplay) {
    int status = -1;
    std::string said = toolSaid({"start"}, status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("Harnolt runs (process "), std::string::npos) << said;
    EXPECT_NE(said.find("hot key Ctrl+F12: X grab; tray icon: XEmbed"), std::string::npos) << said;
    EXPECT_TRUE(hotKeyHeld()) << "ready before the key was taken";

    const std::vector<pid_t> launcher = prefixPrograms();
    ASSERT_EQ(launcher.size(), 1u);
    said = toolSaid({"start"}, status);  // this prefix's own runs already: nothing to do
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("Harnolt already runs from this prefix (process " + std::to_string(launcher[0]) + ")\n"),
              std::string::npos)
        << said;

    const std::string other = path("../other");
    ASSERT_EQ(prefixTool({"--prefix", other, "install", "--from", HARNOLT_PROGRAMS_DIR, "--browser", HARNOLT_RECORDER,
                          "--no-autostart"}),
              0);
    said = toolSaid({"--prefix", other, "start"}, status);
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("harnolt-prefix: Harnolt did not start: another launcher already runs on display " + server.name()),
              std::string::npos)
        << said;
    EXPECT_EQ(prefixPrograms(), launcher);
    std::ifstream log(path("harnolt.log"));
    const std::string launcherLog{std::istreambuf_iterator<char>(log), {}};
    EXPECT_NE(launcherLog.find("harnolt: ready (process "), std::string::npos) << launcherLog;
}

// status on a desktop (an X11 session): the launcher as start left it, then gone; hotkey there
// says the key is the launcher's own X grab.
TEST_F(PrefixToolE2eTest, StatusTellsHowTheLauncherRunsAndHotkeySaysItsKeyIsAnXGrab) {
    int status = -1;
    std::string said = toolSaid({"status"}, status);
    EXPECT_EQ(status, 3) << said;
    EXPECT_NE(said.find("Launcher:     not running"), std::string::npos) << said;
    ASSERT_EQ(prefixTool({"start"}), 0) << logText();
    const std::vector<pid_t> launcher = prefixPrograms();
    ASSERT_EQ(launcher.size(), 1u);

    said = toolSaid({"status"}, status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("Launcher:     running (process " + std::to_string(launcher[0]) + ")\n"
                        "Hot key:      Ctrl+F12: X grab (held by the launcher)\n"
                        "Tray icon:    XEmbed\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("starts " HARNOLT_RECORDER "\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Log:          " + path("harnolt.log") + "\n    harnolt: ready (process "), std::string::npos) << said;

    said = toolSaid({"hotkey"}, status);
    EXPECT_EQ(status, 1) << said;
    const std::string prefix = std::filesystem::path(path("harnolt.log")).parent_path().string();
    EXPECT_NE(said.find("harnolt-prefix: this is an X11 session, where the launcher of " + prefix + " (process " + std::to_string(launcher[0]) + ") hears Ctrl+F12 itself, by an X grab"),
              std::string::npos)
        << said;

    stopPrefixPrograms();
    said = toolSaid({"status"}, status);
    EXPECT_EQ(status, 3) << said;
    EXPECT_NE(said.find("Launcher:     not running"), std::string::npos) << said;
}

// The menu entry "Uninstall Harnolt" with no restart-command set: the dialog's restart restarts
// the prefix, which ends the launcher and starts nothing, and then the entries install added
// to the desktop go.
TEST_F(PrefixToolE2eTest, UninstallFromTheMenuLeavesNothingRunningNothingToStartAndNoEntries) {
    ASSERT_EQ(prefixTool({"install", "--from", HARNOLT_PROGRAMS_DIR, "--browser", HARNOLT_RECORDER}), 0);  // log-on entry too
    const std::string logonEntry = path("../config/autostart/harnolt.desktop");
    ASSERT_TRUE(std::filesystem::exists(logonEntry));
    ASSERT_EQ(prefixTool({"start"}), 0) << logText();
    ASSERT_EQ(prefixPrograms().size(), 1u);

    Process menuEntry({HARNOLT_PREFIX_TOOL, "uninstaller"}, sessionEnvironment(), path("../menu-entry.log"));
    const xcb_window_t dialog = waitActiveTopLevel("#32770", "HarnUninst");
    ASSERT_NE(dialog, 0u) << "no uninstall dialog";
    ASSERT_TRUE(waitFor([&] { return !exists("drive_c/windows/harnolt.exe"); }));
    const host::Point origin = probe.rootOrigin(dialog);
    probe.moveTo({origin.x + 10, origin.y + 10});
    probe.sync();
    probe.tap(kReturn);  // "restart"
    EXPECT_EQ(menuEntry.waitExit(), 0);

    EXPECT_TRUE(prefixPrograms().empty()) << "the launcher runs on after the restart";
    EXPECT_FALSE(std::filesystem::exists(logonEntry));
    EXPECT_FALSE(hotKeyHeld());
    std::ifstream log(path("harnolt.log"));
    const std::string launcherLog{std::istreambuf_iterator<char>(log), {}};
    EXPECT_NE(launcherLog.find("harnuninst: restarted the prefix " + std::filesystem::path(path("x")).parent_path().string() +
                               ": 1 of its programs ended"),
              std::string::npos)
        << launcherLog << "\n(the menu entry's output)\n" << [&] {
               std::ifstream said(path("../menu-entry.log"));
               return std::string(std::istreambuf_iterator<char>(said), {});
           }();
}

}  // namespace
}  // namespace e2e
