// The installed launcher in a GNOME Shell 43 session, every part of it the desktop's own
// (GnomeSession): its icon in the top bar through the AppIndicator extension's watcher, its hot
// key as the custom shortcut install adds, which gsd-media-keys has the shell grab and runs.
// Keys and the pointer are the shell's own input (mutter's remote desktop interface); what the
// top bar shows is read from the shell's screenshots; what the shell's parts say to each other
// and to the launcher is read from dbus-monitor's log. The launcher's windows are on the
// fixture's Xvfb, without an XEmbed tray. Each test has a fresh shell.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bus_monitor.h"
#include "e2e_fixture.h"
#include "gnome_session.h"
#include "host/dbus/bus.h"
#include "host/portal/hot_key_service_name.h"
#include "icon_pixels.h"
#include "png/png_file.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using host::dbus::testing::SessionBus;

constexpr std::uint32_t kControl = 0xffe3;  // XK_Control_L
constexpr std::uint32_t kF12 = 0xffc9;
constexpr std::uint32_t kDown = 0xff54;
constexpr std::uint32_t kReturn = 0xff0d;
constexpr int kIconSize = 32;  // the icon file's own size, and the extension's here: shown unscaled
constexpr int kColourTolerance = 24;  // the shell's drawing moves each channel a little (measured: 13 at most)

class GnomeE2eTest : public E2eTest {
protected:
    void SetUp() override {
        sessionBusAddress = bus.address();
        // The monitor first, so that it sees gsd-media-keys have the shell grab the keys.
        monitor = BusMonitor(bus.address(), busLog());
        ASSERT_TRUE(waitFor([&] { return monitor.listening(); })) << "dbus-monitor never listened";
        settings.push_back({"org.gnome.shell.extensions.appindicator", "icon-size", std::to_string(kIconSize)});
        gnome = std::make_unique<gnome::GnomeSession>(bus.address(), settings);
        environment = gnome->environment();
        for (const host::Image& image : iconFileImages())
            if (image.width == kIconSize) icon = image;
        ASSERT_EQ(icon.width, kIconSize);
    }
    void TearDown() override {
        monitor.stop();
        const char* artifacts = std::getenv("HARNOLT_ARTIFACTS");
        if (!HasFailure() || !gnome) return;
        std::cerr << gnome->logs();
        if (!artifacts || !*artifacts) return;
        // The screen as it was, and what went over the bus.
        const std::string name = std::string(artifacts) + "/gnome-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ignored;
        std::filesystem::create_directories(artifacts, ignored);
        png::savePng(gnome->screenshot(), name + ".png");
        std::filesystem::copy_file(busLog(), name + ".bus.log", std::filesystem::copy_options::overwrite_existing,
                                   ignored);
    }
    // Beside the prefix (there only after install): the fixture's waits wake on each line.
    std::string busLog() { return std::filesystem::path(path("")).parent_path().parent_path() / "bus.log"; }

    // Where the top bar shows the launcher's icon.
    std::optional<host::Point> iconInTopBar() {
        return findIcon(gnome->screenshot(), icon, gnome::GnomeSession::kTopBarHeight, kColourTolerance);
    }
    // Pictures until one shows (or no longer shows) the icon; each is taken as the last ended.
    std::optional<host::Point> waitIconShown() {
        const auto end = Clock::now() + std::chrono::milliseconds(kWaitMillis);
        std::optional<host::Point> at;
        while (!at && Clock::now() < end) at = iconInTopBar();
        return at;
    }
    bool waitIconGone() {
        const auto end = Clock::now() + std::chrono::milliseconds(kWaitMillis);
        while (Clock::now() < end)
            if (!iconInTopBar()) return true;
        return false;
    }
    // The launcher started and its icon shown; its hot key service is on the bus by then.
    Process startShown() {
        Process launcher = start("harnolt.exe");
        const std::optional<host::Point> at = waitIconShown();
        EXPECT_TRUE(at) << "the icon never showed in the top bar\n" << logText();
        iconAt = at.value_or(host::Point{});
        return launcher;
    }
    // The shell's answer when gsd-media-keys had it grab Ctrl+F12 for a custom shortcut: the
    // action it will emit for the key, 0 when another grab holds it; nothing before it answered.
    std::optional<std::uint32_t> ctrlF12Grab(std::size_t since) {
        const std::string log = monitor.text();
        const std::size_t key = log.find("string \"<Control>F12\"", since);
        const std::size_t call = key == std::string::npos ? key : log.rfind("member=GrabAccelerators", key);
        const std::size_t serial = call == std::string::npos ? call : log.rfind(" serial=", call);
        if (serial == std::string::npos) return std::nullopt;
        // Its place in the call's list of (accelerator, mode, flags) is its action's in the answer.
        std::size_t place = 0;
        for (std::size_t at = log.find("struct {", call); at < key; at = log.find("struct {", at + 1)) ++place;
        const std::string number = log.substr(serial + 8, log.find(' ', serial + 8) - serial - 8);
        std::size_t value = log.find("reply_serial=" + number + "\n", call);
        for (std::size_t i = 0; i < place && value != std::string::npos; ++i) value = log.find("uint32 ", value + 1);
        if (value == std::string::npos || place == 0) return std::nullopt;
        return std::uint32_t(std::stoul(log.substr(value + 7)));
    }
    bool waitKeyGrabbed(std::size_t since = 0) {
        std::optional<std::uint32_t> action;
        return waitFor([&] { return (action = ctrlF12Grab(since)).has_value(); }) && *action != 0;
    }
    // Ctrl+F12 as the shell's keyboard, until the launcher answered the press the shortcut's
    // command handed on (or, with `handedOn` false, until the shell has had the keys).
    void pressHotKey() {
        const std::size_t since = monitor.end();
        gnome->chord({kControl, kF12});
        EXPECT_TRUE(waitFor([&] { return monitor.answered("Press", since); })) << "no press reached the launcher";
    }
    // The icon's menu, opened with the pointer: the extension asked the launcher AboutToShow and
    // drew it below the icon. What it shows is the layout the extension read last (at the
    // start, and again each time the launcher said its layout changed).
    std::string openMenu() {
        // A menu that closes fades out; a click meanwhile opens nothing.
        EXPECT_TRUE(waitMenuClosed()) << "a menu stayed open";
        const host::Image before = gnome->screenshot();
        const std::size_t since = monitor.end();
        gnome->click({iconAt.x + kIconSize / 2, iconAt.y + kIconSize / 2});
        EXPECT_TRUE(waitFor([&] { return monitor.answered("AboutToShow", since); })) << "the menu never opened";
        ++menusOpened;
        const auto end = Clock::now() + std::chrono::milliseconds(kWaitMillis);
        bool drawn = false;
        while (!drawn && Clock::now() < end) drawn = belowTopBarDiffers(before, gnome->screenshot());
        EXPECT_TRUE(drawn) << "no menu under the icon";
        const std::string log = monitor.text();
        const std::size_t last = log.rfind("member=GetLayout");
        return last == std::string::npos ? std::string() : log.substr(last);
    }
    // The extension says the menu closed (Event "closed"), and two pictures in a row show the
    // same under the icon: its fading out has ended.
    bool waitMenuClosed() {
        if (!waitFor([&] { return menusClosed() == menusOpened; }))
            return false;
        const auto end = Clock::now() + std::chrono::milliseconds(kWaitMillis);
        host::Image last = gnome->screenshot();
        while (Clock::now() < end) {
            host::Image next = gnome->screenshot();
            if (!belowTopBarDiffers(last, next)) return true;
            last = std::move(next);
        }
        return false;
    }
    std::size_t menusClosed() {
        const std::string log = monitor.text();
        std::size_t count = 0;
        for (std::size_t at = 0; (at = log.find("string \"closed\"", at)) != std::string::npos; ++at) ++count;
        return count;
    }
    // Pixels under the top bar near the icon, where its menu opens, changed.
    bool belowTopBarDiffers(const host::Image& a, const host::Image& b) const {
        if (a.width != b.width || a.height != b.height || a.width == 0) return false;
        // Right under the icon: the overview's workspaces lie further down, and change as it settles.
        for (int y = gnome::GnomeSession::kTopBarHeight; y < std::min(a.height, gnome::GnomeSession::kTopBarHeight + 50); ++y)
            for (int x = std::max(0, iconAt.x - 100); x < std::min(a.width, iconAt.x + kIconSize); ++x)
                if (a.pixels[std::size_t(y * a.width + x)] != b.pixels[std::size_t(y * a.width + x)]) return true;
        return false;
    }
    // The menu's nth item chosen with the keyboard (St's menus skip separators).
    void chooseWithKeys(int nth) {
        for (int i = 0; i < nth; ++i) gnome->chord({kDown});
        gnome->chord({kReturn});
    }

    SessionBus bus;
    BusMonitor monitor;
    std::vector<gnome::GnomeSession::Setting> settings;  // a test's own, set before the shell starts
    std::unique_ptr<gnome::GnomeSession> gnome;
    host::Image icon;
    host::Point iconAt{};
    std::size_t menusOpened = 0;
};

TEST_F(GnomeE2eTest, TheIconAppearsInTheTopBarAndIsStillThereFiveSecondsLater) {
    install();
    ASSERT_FALSE(iconInTopBar()) << "the icon shows before the launcher runs";
    Process launcher = startShown();
    ASSERT_NE(iconAt, host::Point{});
    // GNOME's extension 46 dropped items a second after it showed them: any drop in these five
    // seconds is heard (the watcher says StatusNotifierItemUnregistered).
    waitFor([&] { return monitor.signalled("StatusNotifierItemUnregistered"); }, 5000);
    EXPECT_TRUE(waitIconShown()) << "the icon left the top bar\n" << gnome->shellLog();
    EXPECT_TRUE(launcher.running());
}

TEST_F(GnomeE2eTest, CtrlF12ThroughTheShellStartsTheBrowserOncePerPress) {
    install();
    ASSERT_TRUE(waitKeyGrabbed()) << "gsd-media-keys never had the shell grab Ctrl+F12";
    Process launcher = startShown();
    for (std::size_t press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        pressHotKey();
        ASSERT_TRUE(waitRecords(press)) << "the browser did not start";
    }
    EXPECT_EQ(records().size(), 3u) << "a press started more than one";
    EXPECT_TRUE(launcher.running());
}

TEST_F(GnomeE2eTest, TheIconsMenuDisablesAndEnablesTheKeyAndClosesTheLauncher) {
    install();
    ASSERT_TRUE(waitKeyGrabbed());
    Process launcher = startShown();
    ASSERT_NE(iconAt, host::Point{});

    std::string read = openMenu();
    EXPECT_NE(read.find("\"_Disable\""), std::string::npos) << "the menu shows no Disable";
    EXPECT_NE(read.find("\"_Close\""), std::string::npos) << "the menu shows no Close";
    chooseWithKeys(1);  // Disable
    read = openMenu();
    EXPECT_NE(read.find("\"_Enable\""), std::string::npos) << "the caption never read Enable";
    gnome->chord({0xff1b});  // Escape: the menu closes
    pressHotKey();
    EXPECT_TRUE(records().empty()) << "a disabled key started the browser";

    openMenu();
    chooseWithKeys(1);  // Enable
    read = openMenu();
    EXPECT_NE(read.find("\"_Disable\""), std::string::npos) << "the caption never read Disable again";
    gnome->chord({0xff1b});
    pressHotKey();
    EXPECT_TRUE(waitRecords(1)) << "Enable did not bring the key back";

    openMenu();
    chooseWithKeys(2);  // Close, past the separator
    EXPECT_EQ(launcher.waitExit(), 0) << "Close did not end the launcher";
    EXPECT_TRUE(waitFor([&] { return monitor.signalled("StatusNotifierItemUnregistered"); }));
    EXPECT_TRUE(waitIconGone()) << "the icon stayed in the top bar";
}

// The user's own custom shortcut on Ctrl+F12, there before Harnolt: it runs the recorder with
// "mine".
class GnomeKeyHeldE2eTest : public GnomeE2eTest {
protected:
    static constexpr const char* kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
    static constexpr const char* kMine = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/";
    GnomeKeyHeldE2eTest() {
        const std::string entry = std::string(kMediaKeys) + ".custom-keybinding:" + kMine;
        const std::string record = std::filesystem::path(busLog()).parent_path() / "record";
        settings = {{entry, "name", "'Mine'"},
                    {entry, "command", "'env HARNOLT_RECORD=" + record + " " + HARNOLT_RECORDER + " mine'"},
                    {entry, "binding", "'<Control>F12'"},
                    {kMediaKeys, "custom-keybindings", std::string("['") + kMine + "']"}};
    }
    std::size_t recordsOf(const std::string& argument) {
        std::size_t count = 0;
        for (const Record& r : records()) count += !r.args.empty() && r.args.front() == argument;
        return count;
    }
};

TEST_F(GnomeKeyHeldE2eTest, InstallLeavesTheUsersCtrlF12AloneSaysSoAndTakesTheKeyOnceItIsFree) {
    ASSERT_TRUE(waitKeyGrabbed()) << "the user's own shortcut was never grabbed";
    ASSERT_EQ(prefixTool({"install", "--from", HARNOLT_PROGRAMS_DIR, "--browser", HARNOLT_RECORDER, "--no-autostart"}),
              0);
    const std::string said = logText();
    EXPECT_NE(said.find("Ctrl+F12 is already the key of your GNOME custom shortcut \"Mine\""), std::string::npos)
        << said;
    EXPECT_EQ(said.find("Desktop key binding: Ctrl+F12 runs"), std::string::npos) << said;
    EXPECT_EQ(gnome->gsettings({"get", kMediaKeys, "custom-keybindings"}), std::string("['") + kMine + "']");

    Process launcher = startShown();
    gnome->chord({kControl, kF12});
    ASSERT_TRUE(waitFor([&] { return recordsOf("mine") == 1; })) << "the user's shortcut did not run";
    EXPECT_FALSE(monitor.called("Press")) << "the press reached the launcher too";

    // The user frees the key and installs again: now it is the launcher's.
    const std::size_t since = monitor.end();
    ASSERT_TRUE(gnome->gsettings({"set", kMediaKeys, "custom-keybindings", "[]"}));
    ASSERT_EQ(prefixTool({"install", "--from", HARNOLT_PROGRAMS_DIR, "--browser", HARNOLT_RECORDER, "--no-autostart"}),
              0);
    ASSERT_TRUE(waitKeyGrabbed(since)) << "gsd-media-keys never grabbed the launcher's Ctrl+F12";
    pressHotKey();
    EXPECT_TRUE(waitRecords(2)) << "the launcher's key did not start the browser";
    EXPECT_EQ(recordsOf("mine"), 1u);
    EXPECT_TRUE(launcher.running());
}

}  // namespace
}  // namespace e2e
