// The launcher's icon in a real StatusNotifierItem host: waybar's tray on a headless sway (no
// Xwayland, so no other X server is met), the launcher's own windows on the fixture's Xvfb, and
// all of them on one private session bus. What waybar asks of the item is seen by dbus-monitor,
// what it shows by a screenshot of sway's output (grim).
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bus_monitor.h"
#include "e2e_fixture.h"
#include "host/dbus/testing/session_bus.h"
#include "icon_pixels.h"

namespace e2e {
namespace {

using host::dbus::testing::SessionBus;
using Clock = std::chrono::steady_clock;

// sway refuses to run as root: as root the compositor runs as this user.
constexpr uid_t kNobody = 65534;
constexpr int kIconSize = 32;  // the icon file's own size: waybar shows its pixels unscaled

// A binary PPM (grim -t ppm) as 0xRRGGBB pixels.
host::Image readPpm(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    host::Image image;
    if (magic != "P6" || maximum != 255) return image;
    std::vector<unsigned char> bytes(std::size_t(width) * std::size_t(height) * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    image.width = width;
    image.height = height;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        image.pixels.push_back(std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
    return image;
}

class WaybarE2eTest : public E2eTest {
protected:
    void SetUp() override {
        sessionBusAddress = bus.address();
        install();
        startTray();  // an XEmbed tray too: the icon must not show there while waybar hosts it
        startSway();
        if (IsSkipped() || HasFatalFailure()) return;
        // The monitor first, so that it sees waybar take the watcher's name.
        monitor = BusMonitor(bus.address(), path("bus.log"));
        ASSERT_TRUE(waitFor([&] { return monitor.listening(); }))
            << "dbus-monitor never listened";
        startWaybar();
    }
    ~WaybarE2eTest() override {
        waybar.stop();
        sway.stop();
        monitor.stop();
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }

    void startSway() {
        // As root, sway runs as nobody: its folder goes where nobody may reach it.
        if (geteuid() == 0 && folderNobodyReaches().empty())
            GTEST_SKIP() << "no folder the user nobody may enter, for sway's (temporary folder, /tmp, /var/tmp, /dev/shm)";
        runtime = (geteuid() == 0 ? folderNobodyReaches() : std::filesystem::temp_directory_path().string()) +
                  "/harnolt-sway-XXXXXX";
        ASSERT_TRUE(mkdtemp(runtime.data()));
        std::ofstream(runtime + "/config") << "xwayland disable\noutput HEADLESS-1 resolution 800x600\n";
        std::vector<std::string> argv{"sway", "--config", runtime + "/config"};
        if (geteuid() == 0) {
            ASSERT_EQ(chown(runtime.c_str(), kNobody, kNobody), 0);
            argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        }
        chmod(runtime.c_str(), 0755);
        chmod((runtime + "/config").c_str(), 0644);
        // Its sockets go into a folder of its own (XDG_RUNTIME_DIR), watched for the Wayland one.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(watch, runtime.c_str(), IN_CREATE);
        sway = Process(argv,
                       {"XDG_RUNTIME_DIR=" + runtime, "HOME=" + runtime, "WLR_BACKENDS=headless",
                        "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "DISPLAY="},
                       path("sway.log"));
        const auto end = Clock::now() + std::chrono::milliseconds(kWaitMillis);
        while (waylandDisplay.empty() && Clock::now() < end) {
            for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
                const std::string name = entry.path().filename();
                if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) waylandDisplay = name;
            }
            pollfd fd{watch, POLLIN, 0};
            if (waylandDisplay.empty()) poll(&fd, 1, 100);
            char drained[4096];
            while (read(watch, drained, sizeof drained) > 0) {
            }
        }
        close(watch);
        ASSERT_FALSE(waylandDisplay.empty()) << "sway made no Wayland socket";
    }

    void startWaybar() {
        const std::string config = runtime + "/waybar.json";
        std::ofstream(config) << R"({"layer": "top", "position": "top", "height": 40, "modules-right": ["tray"],)"
                              << R"( "tray": {"icon-size": )" << kIconSize << "}}\n";
        std::ofstream(runtime + "/waybar.css") << "window#waybar { background: #202020; }\n";
        waybar = Process({"waybar", "--config", config, "--style", runtime + "/waybar.css"}, waylandEnvironment(),
                         path("waybar.log"));
        // waybar is the watcher as well as the host.
        ASSERT_TRUE(waitFor([&] { return monitor.text().find("string \"org.kde.StatusNotifierWatcher\"") != std::string::npos; }))
            << "waybar never became the StatusNotifierWatcher";
    }

    std::vector<std::string> waylandEnvironment() {
        return {"WAYLAND_DISPLAY=" + waylandDisplay, "XDG_RUNTIME_DIR=" + runtime, "DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
                "HOME=" + runtime, "XDG_CONFIG_HOME=" + runtime, "DISPLAY="};
    }

    host::Image screenshot() {
        const std::string file = runtime + "/shot.ppm";
        std::filesystem::remove(file);
        Process grim({"grim", "-t", "ppm", file}, waylandEnvironment(), path("grim.log"));
        return grim.waitExit() == 0 ? readPpm(file) : host::Image{};
    }

    SessionBus bus;
    std::string runtime;
    std::string waylandDisplay;
    Process sway;
    BusMonitor monitor;
    Process waybar;
};

TEST_F(WaybarE2eTest, WaybarRegistersTheItemReadsItsPropertiesAndMenuAndShowsTheIcon) {
    const std::vector<host::Image> images = iconFileImages();
    ASSERT_EQ(images.size(), 1u);
    ASSERT_EQ(images[0].width, kIconSize);
    ASSERT_FALSE(findIcon(screenshot(), images[0], 40)) << "the icon shows before the launcher runs";

    Process launcher = start("harnolt.exe");
    EXPECT_TRUE(waitFor([&] { return monitor.called("RegisterStatusNotifierItem", "string \"/StatusNotifierItem\""); }))
        << "the launcher never registered with waybar";
    EXPECT_TRUE(waitFor([&] { return monitor.called("GetAll", "org.kde.StatusNotifierItem"); }))
        << "waybar never read the item's properties";
    EXPECT_TRUE(waitFor([&] { return monitor.called("GetLayout"); })) << "waybar never read the menu's layout";

    // Drawn some frames after the properties came: each screenshot is taken as the last ended.
    std::optional<host::Point> shown;
    const auto end = Clock::now() + std::chrono::milliseconds(kWaitMillis);
    while (!shown && Clock::now() < end) shown = findIcon(screenshot(), images[0], 40);
    EXPECT_TRUE(shown) << "waybar's tray never showed the launcher's icon";
    EXPECT_TRUE(probe.dockedIcons().empty()) << "the icon shows in an XEmbed tray too";
    EXPECT_TRUE(launcher.running());
}

}  // namespace
}  // namespace e2e
