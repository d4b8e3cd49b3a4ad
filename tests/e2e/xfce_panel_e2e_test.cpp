// The launcher's icon in a real X panel: Xfce's panel (4.18) with its systray plugin, which is a
// StatusNotifierWatcher and host and an XEmbed tray at once, under xfwm4, on the fixture's Xvfb
// and a private session bus. The panel reads its configuration from xfconfd, started here with
// a private XDG_CONFIG_HOME whose only panel holds only the systray plugin.
//
// As an item, the panel draws the icon and its own menu from our dbusmenu; the test right-clicks
// the icon where its pixels show and chooses by the items' mnemonics, so a choice works only if
// the panel shows the caption the program last set. Without a watcher (the bus refuses the
// watcher's name to everyone, so the plugin hosts XEmbed icons alone), the panel embeds our icon
// window and a right click opens the program's own menu.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bus_monitor.h"
#include "e2e_fixture.h"
#include "host/dbus/protocol_names.h"
#include "host/dbus/testing/session_bus.h"
#include "host/dbus/testing/stand_in_host.h"
#include "icon_pixels.h"

namespace e2e {
namespace {

using host::dbus::testing::SessionBus;
using host::dbus::testing::StandInHost;

constexpr const char* kXfconfd = HARNOLT_XFCONFD;  // not on PATH: D-Bus activation starts it elsewhere
constexpr int kIconSize = 32;     // the icon file's own size, and the plugin's: shown unscaled
constexpr int kPanelHeight = 40;  // a panel along the top of the screen

// One panel at the top, the systray plugin alone on it (configver 2: nothing to migrate).
std::string panelChannel() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value=")" +
           std::to_string(kPanelHeight) + R"("/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="icon-size" type="int" value=")" +
           std::to_string(kIconSize) + R"("/>
    </property>
  </property>
</channel>
)";
}

enum class Watcher { Panel, Refused };

class XfcePanelE2eTest : public E2eTest {
protected:
    ~XfcePanelE2eTest() override {
        monitor.stop();
        panel.stop();
        xfwm4.stop();
        xfconfd.stop();
        const char* artifacts = std::getenv("HARNOLT_ARTIFACTS");
        std::error_code ignored;
        if (HasFailure() && artifacts && *artifacts && !desktop.empty()) {
            const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::filesystem::create_directories(artifacts, ignored);
            for (const char* log : {"xfconfd", "xfwm4", "panel"})
                std::filesystem::copy_file(desktop + "/" + log + ".log",
                                           std::string(artifacts) + "/xfce-" + name + "-" + log + ".log",
                                           std::filesystem::copy_options::overwrite_existing, ignored);
            std::filesystem::copy_file(path("bus.log"), std::string(artifacts) + "/xfce-" + name + "-bus.log",
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
        if (!desktop.empty()) std::filesystem::remove_all(desktop, ignored);
    }

    // The prefix, then xfconfd, xfwm4 and the panel on a bus of their own, each waited for.
    void startDesktop(Watcher watcher) {
        SessionBus::Policy policy;
        if (watcher == Watcher::Refused) policy.namesRefused = {host::dbus::names::kWatcher};
        bus = std::make_unique<SessionBus>(policy);
        sessionBusAddress = bus->address();
        host = std::make_unique<StandInHost>(bus->address());
        // Everything of the programs' own goes to a folder of the test's: nothing of the user's.
        desktop = std::filesystem::temp_directory_path().string() + "/harnolt-xfce-XXXXXX";
        ASSERT_TRUE(mkdtemp(desktop.data()));
        const std::string channels = desktop + "/config/xfce4/xfconf/xfce-perchannel-xml";
        std::filesystem::create_directories(channels);
        std::filesystem::create_directories(desktop + "/home");
        std::filesystem::create_directories(desktop + "/runtime");
        chmod((desktop + "/runtime").c_str(), 0700);
        std::ofstream(channels + "/xfce4-panel.xml") << panelChannel();

        // The prefix first: the bus's log goes there, where the fixture's waits hear each line.
        install();
        monitor = BusMonitor(bus->address(), path("bus.log"));
        ASSERT_TRUE(waitFor([&] { return monitor.listening(); })) << "dbus-monitor never listened";

        xfconfd = Process({kXfconfd}, desktopEnvironment(), desktop + "/xfconfd.log");
        ASSERT_TRUE(waitFor([&] { return monitor.nameTaken("org.xfce.Xfconf"); })) << "xfconfd never came";
        probe.selectEvents(probe.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                             XCB_EVENT_MASK_PROPERTY_CHANGE);
        // As a session starts it: compositing on, so what the test reads is what xfwm4 composed.
        xfwm4 = Process({"xfwm4", "--sm-client-disable"}, desktopEnvironment(), desktop + "/xfwm4.log");
        ASSERT_TRUE(probe.waitUntil([&] { return windowManagerManages(); })) << "xfwm4 never took the screen";
        panel = Process({"xfce4-panel", "--sm-client-disable"}, desktopEnvironment(), desktop + "/panel.log");
        // The XEmbed tray's selection; the item host's watcher too unless the bus refuses it.
        ASSERT_TRUE(probe.waitUntil([&] { return probe.trayOwner() != 0; })) << "the panel's tray never came";
        if (watcher == Watcher::Panel) {
            // The plugin is watcher and host in one connection: the host never registers on the bus.
            ASSERT_TRUE(waitFor([&] { return monitor.nameTaken(host::dbus::names::kWatcher); }))
                << "the panel never became the StatusNotifierWatcher";
        }
    }

    std::vector<std::string> desktopEnvironment() const {
        return {"DISPLAY=" + server.name(),
                "DBUS_SESSION_BUS_ADDRESS=" + bus->address(),
                "HOME=" + desktop + "/home",
                "XDG_CONFIG_HOME=" + desktop + "/config",
                "XDG_CACHE_HOME=" + desktop + "/cache",
                "XDG_DATA_HOME=" + desktop + "/data",
                "XDG_RUNTIME_DIR=" + desktop + "/runtime",
                "GDK_BACKEND=x11",
                "WAYLAND_DISPLAY=",
                "SESSION_MANAGER=",
                "NO_AT_BRIDGE=1",             // no accessibility bus to start
                "GSETTINGS_BACKEND=memory",   // no dconf
                "GIO_USE_VFS=local"};         // no gvfs
    }

    const host::Image& icon() {
        if (images.empty()) images = iconFileImages();
        return images.at(0);
    }
    host::Image panelPixels() {
        const host::Rect screen = probe.geometry(probe.root());
        return probe.pixels(probe.root(), {0, 0, screen.width(), kPanelHeight});
    }
    // Where the panel shows the icon's opaque pixels, once it does (checked whenever it draws).
    std::optional<host::Point> waitIconShown() {
        std::optional<host::Point> at;
        probe.waitForPixels(probe.root(), [&] { return (at = findIcon(panelPixels(), icon(), kPanelHeight)).has_value(); });
        return at;
    }

    // A menu the panel shows: a viewable override-redirect popup menu of its plugin's process.
    xcb_window_t panelMenu() {
        const std::vector<uint32_t> popupMenu{probe.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU")};
        for (xcb_window_t window : probe.children(probe.root()))
            if (probe.overrideRedirect(window) && probe.viewable(window) &&
                probe.cardinalProperty(window, "_NET_WM_WINDOW_TYPE") == popupMenu &&
                probe.stringProperty(window, "WM_CLASS").rfind("wrapper-2.0", 0) == 0)
                return window;
        return 0;
    }
    // A right click on the icon shown at `at` opens the panel's menu; the key chooses an item by
    // its mnemonic (GTK takes the menu's grab before it maps it), and the menu closes.
    bool chooseInPanelMenu(host::Point at, xcb_keysym_t mnemonic) {
        probe.moveTo({at.x + kIconSize / 2, at.y + kIconSize / 2});
        probe.button(3, true);
        probe.button(3, false);
        xcb_window_t menu = 0;
        if (!waitFor([&] { return (menu = panelMenu()) != 0; })) {
            screenshot(std::string("no-menu-") + char(mnemonic));
            return false;
        }
        probe.tap(mnemonic);
        if (waitFor([&] { return !probe.viewable(menu); })) return true;
        screenshot(std::string("menu-stays-") + char(mnemonic));
        return false;
    }
    // A choice in the panel's menu (the panel sends it as Event or EventGroup), after which the
    // launcher says its menu changed and the panel reads the new one before anything else is
    // chosen: as a person's next right click would find it.
    void chooseAndSeeTheMenuChange(host::Point at, xcb_keysym_t mnemonic) {
        const std::size_t mark = monitor.end();
        ASSERT_TRUE(chooseInPanelMenu(at, mnemonic)) << "no panel menu, or " << char(mnemonic) << " chose nothing";
        std::size_t chosen = std::string::npos, changed = std::string::npos;
        ASSERT_TRUE(waitFor([&] {
            chosen = std::min(monitor.find("method call", "Event", mark), monitor.find("method call", "EventGroup", mark));
            return chosen != std::string::npos;
        })) << "the panel never sent the choice";
        ASSERT_TRUE(waitFor([&] { return (changed = monitor.find("signal", "LayoutUpdated", chosen)) != std::string::npos; }))
            << "the launcher never said that its menu changed";
        ASSERT_TRUE(waitFor([&] { return monitor.answered("GetLayout", changed, ours()); }))
            << "the panel never read the changed menu";
    }
    std::string ours() { return host->bus().uniqueName(); }

    // The first label of the item's menu, as the program serves it now.
    std::string firstLabel(const std::string& item) {
        const std::vector<StandInHost::MenuItem> items = host->layout(item);
        return items.empty() ? std::string() : items.front().label;
    }

    // Docked icons but the panel's own plugin, itself an XEmbed client of the panel (its process
    // is wrapper-2.0): the launcher's.
    std::vector<xcb_window_t> launcherIcons() {
        std::vector<xcb_window_t> icons = probe.dockedIcons();
        std::erase_if(icons, [&](xcb_window_t w) { return probe.stringProperty(w, "WM_CLASS").rfind("wrapper-2.0", 0) == 0; });
        return icons;
    }

    // An ancestor of the window is the panel's own.
    bool insidePanel(xcb_window_t window) {
        for (xcb_window_t up = probe.parent(window); up && up != probe.root(); up = probe.parent(up))
            if (probe.stringProperty(up, "WM_CLASS").rfind(std::string("xfce4-panel") + '\0', 0) == 0) return true;
        return false;
    }

    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<StandInHost> host;  // the test's own view of the bus; it shows nothing
    BusMonitor monitor;
    std::string desktop;
    Process xfconfd;
    Process xfwm4;
    Process panel;
    std::vector<host::Image> images;
};

TEST_F(XfcePanelE2eTest, AsAnItemThePanelShowsTheIconAndItsMenuDisablesEnablesAndCloses) {
    ASSERT_NO_FATAL_FAILURE(startDesktop(Watcher::Panel));
    ASSERT_EQ(icon().width, kIconSize);
    ASSERT_FALSE(findIcon(panelPixels(), icon(), kPanelHeight)) << "the icon shows before the launcher runs";

    Process launcher = start("harnolt.exe");
    const std::string item = "org.freedesktop.StatusNotifierItem-" + std::to_string(launcher.pid()) + "-1";
    ASSERT_TRUE(waitFor([&] { return monitor.answered("RegisterStatusNotifierItem"); })) << "the item never registered";
    // The item registers by its path: the panel lists it by its connection's unique name.
    const std::string connection = host->bus().nameOwner(item);
    const std::vector<std::string> items = host->watcherItems();
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const std::string& i) { return i.rfind(connection, 0) == 0; }))
        << "the panel's watcher does not list the item";
    const std::optional<host::Point> at = waitIconShown();
    ASSERT_TRUE(at) << "the panel never showed the icon's pixels";
    EXPECT_TRUE(launcherIcons().empty()) << "the icon shows in the panel's XEmbed tray too";

    // Disable, then Enable: "e" chooses an item only when the panel's menu reads "_Enable".
    ASSERT_TRUE(waitFor([&] { return monitor.answered("GetLayout", 0, ours()); })) << "the panel never read the menu";
    ASSERT_NO_FATAL_FAILURE(chooseAndSeeTheMenuChange(*at, 'd'));
    EXPECT_EQ(firstLabel(item), "_Enable") << "Disable never reached the launcher";
    ASSERT_NO_FATAL_FAILURE(chooseAndSeeTheMenuChange(*at, 'e'));
    EXPECT_EQ(firstLabel(item), "_Disable") << "Enable never reached the launcher";

    ASSERT_TRUE(chooseInPanelMenu(*at, 'c')) << "no panel menu, or Close not chosen";
    EXPECT_EQ(launcher.waitExit(), 0);
    EXPECT_TRUE(probe.waitForPixels(probe.root(), [&] { return !findIcon(panelPixels(), icon(), kPanelHeight); }))
        << "the icon outlived the launcher";
}

TEST_F(XfcePanelE2eTest, WithoutAWatcherThePanelEmbedsTheIconAndARightClickOpensTheProgramsMenu) {
    ASSERT_NO_FATAL_FAILURE(startDesktop(Watcher::Refused));
    Process launcher = start("harnolt.exe");
    std::vector<xcb_window_t> icons;
    ASSERT_TRUE(waitFor([&] { return (icons = launcherIcons()).size() == 1; })) << "the panel never embedded the icon";
    const xcb_window_t docked = icons[0];
    EXPECT_TRUE(insidePanel(docked)) << "the icon docked somewhere else than the panel";
    EXPECT_FALSE(host->bus().nameHasOwner(host::dbus::names::kWatcher));

    const std::optional<host::Point> at = waitIconShown();
    ASSERT_TRUE(at) << "the embedded icon never showed its pixels";
    EXPECT_EQ(*at, probe.rootOrigin(docked));

    pressOn(docked, 3);
    const xcb_window_t popup = waitPopup();
    ASSERT_NE(popup, 0u) << "no menu after a right click on the embedded icon";
    ASSERT_TRUE(waitMenuReady(popup));
    probe.tap('c');
    EXPECT_EQ(launcher.waitExit(), 0);
    EXPECT_TRUE(waitFor([&] { return launcherIcons().empty(); })) << "the icon outlived the launcher";
}

}  // namespace
}  // namespace e2e
