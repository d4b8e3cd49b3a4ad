// The installed launcher in a GNOME Shell 43 session, every part of it the desktop's own
// (GnomeSession): its icon in the top bar through the AppIndicator extension's watcher, its hot
// key as the custom shortcut install adds, which gsd-media-keys has the shell grab and runs.
// Keys and the pointer are the shell's own input (mutter's remote desktop interface); what the
// top bar shows is read from the shell's screenshots; what the shell's parts say to each other
// and to the launcher is read from dbus-monitor's log. The launcher's windows are on the
// fixture's Xvfb, without an XEmbed tray. Each test has a fresh shell.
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
        // Its log beside the prefix (there only after install): the fixture's waits wake on it.
        const std::string folder = std::filesystem::path(path("")).parent_path().parent_path();
        monitor = BusMonitor(bus.address(), folder + "/bus.log");
        ASSERT_TRUE(waitFor([&] { return monitor.listening(); })) << "dbus-monitor never listened";
        settings.push_back({"org.gnome.shell.extensions.appindicator", "icon-size", std::to_string(kIconSize)});
        gnome = std::make_unique<gnome::GnomeSession>(bus.address(), settings);
        environment = gnome->environment();
        for (const host::Image& image : iconFileImages())
            if (image.width == kIconSize) icon = image;
        ASSERT_EQ(icon.width, kIconSize);
    }
    void TearDown() override {
        if (HasFailure()) {
            if (const char* artifacts = std::getenv("HARNOLT_ARTIFACTS"); artifacts && gnome)
                png::savePng(gnome->screenshot(), std::string(artifacts) + "/gnome-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                                      ".png");
            if (gnome) std::cerr << gnome->logs();
        }
        monitor.stop();
    }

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
    // gsd-media-keys had the shell grab the custom shortcut install added.
    bool waitKeyGrabbed() {
        return waitFor([&] { return monitor.called("GrabAccelerator", "string \"<Control>F12\""); });
    }
    // Ctrl+F12 as the shell's keyboard, until the launcher answered the press the shortcut's
    // command handed on (or, with `handedOn` false, until the shell has had the keys).
    void pressHotKey() {
        const std::size_t since = monitor.end();
        gnome->chord({kControl, kF12});
        EXPECT_TRUE(waitFor([&] { return monitor.answered("Press", since); })) << "no press reached the launcher";
    }
    // The icon's menu, opened with the pointer; what the extension read of it since then.
    std::string openMenu() {
        const std::size_t since = monitor.end();
        gnome->click({iconAt.x + kIconSize / 2, iconAt.y + kIconSize / 2});
        std::string layout;
        EXPECT_TRUE(waitFor([&] {
            layout = monitor.text().substr(since);
            return layout.find("\"_Close\"") != std::string::npos;
        })) << "the extension never read the menu";
        return layout;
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

}  // namespace
}  // namespace e2e
