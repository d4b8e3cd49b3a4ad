// The installed launcher on a desktop whose tray speaks StatusNotifierItem: a private session bus
// with a stand-in watcher and host (the test), beside an XEmbed tray that must stay empty while
// the watcher is there and take the icon when it goes.
#include <xcb/xcb.h>

#include "e2e_fixture.h"
#include "host/dbus/testing/session_bus.h"
#include "host/dbus/testing/stand_in_host.h"
#include "icon_pixels.h"

namespace e2e {
namespace {

using host::dbus::testing::SessionBus;
using host::dbus::testing::StandInHost;
using host::dbus::testing::StandInWatcher;
using MenuItem = StandInHost::MenuItem;

class StatusNotifierE2eTest : public E2eTest {
protected:
    void SetUp() override {
        sessionBusAddress = daemon.address();
        install();
        startTray();  // an XEmbed tray too: the icon must not dock in it while the watcher is there
    }
    // Serves the watcher and the host (the launcher is a process of its own) until the condition.
    bool serveUntil(const std::function<bool()>& condition) {
        std::vector<host::dbus::Bus*> buses{&host.bus()};
        if (watcher) buses.push_back(&watcher->bus());
        return host::dbus::testing::serveUntil(buses, condition, kWaitMillis, {xcb_get_file_descriptor(probe.get())});
    }
    // The launcher started, its item registered and Ctrl+F12 taken.
    Process startRegistered() {
        Process launcher = start("harnolt.exe");
        EXPECT_TRUE(serveUntil([&] { return !watcher->items().empty(); })) << "no item registered";
        EXPECT_TRUE(waitFor([&] { return hotKeyHeld(); })) << "Ctrl+F12 never grabbed";
        item = watcher->items().empty() ? std::string() : watcher->items().front();
        return launcher;
    }
    std::vector<MenuItem> menuWith(const std::string& first) {
        return {{1, first, true, "standard"}, {2, "", true, "separator"}, {3, "_Close", true, "standard"}};
    }

    SessionBus daemon;
    std::unique_ptr<StandInWatcher> watcher = std::make_unique<StandInWatcher>(daemon.address());
    StandInHost host{daemon.address()};
    std::string item;
};

TEST_F(StatusNotifierE2eTest, TheIconIsAnItemWithTheProgramsPropertiesAndEveryImageAndNoXEmbedIcon) {
    Process launcher = startRegistered();
    ASSERT_FALSE(item.empty());
    // Registered by its path, it is listed by its connection, which owns the item's name.
    EXPECT_EQ(host.bus().nameOwner("org.freedesktop.StatusNotifierItem-" + std::to_string(launcher.pid()) + "-1"), item);

    const StandInHost::Properties p = host.properties(item);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.text.at("Id"), "harnolt");
    EXPECT_EQ(p.text.at("Title"), "Harnolt");
    EXPECT_EQ(p.text.at("Category"), "ApplicationStatus");
    EXPECT_EQ(p.text.at("Status"), "Active");
    EXPECT_EQ(p.tipTitle, "Harnolt");
    EXPECT_EQ(p.text.at("Menu"), "/StatusNotifierItem/Menu");
    EXPECT_FALSE(p.itemIsMenu) << "a left click must come as Activate";

    // Every image of the icon file, each pixel as A, R, G, B bytes.
    const std::vector<host::Image> images = iconFileImages();
    ASSERT_FALSE(images.empty());
    ASSERT_EQ(p.icons.size(), images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.icons[i].width, images[i].width);
        EXPECT_EQ(p.icons[i].height, images[i].height);
        std::vector<std::uint8_t> expected;
        for (std::uint32_t pixel : images[i].pixels)
            for (int shift : {24, 16, 8, 0}) expected.push_back(std::uint8_t(pixel >> shift));
        EXPECT_EQ(p.icons[i].argb, expected);
    }
    EXPECT_TRUE(probe.dockedIcons().empty()) << "the icon shows twice: as an item and in the XEmbed tray";
}

TEST_F(StatusNotifierE2eTest, TheMenuIsTheProgramsOwnAndItsCaptionsFollowDisableAndEnable) {
    Process launcher = startRegistered();
    ASSERT_FALSE(item.empty());
    unsigned first = 0;
    EXPECT_EQ(host.layout(item, &first), menuWith("_Disable"));
    EXPECT_NE(first, 0u);

    // Disable: the host hears that the layout changed, and the next one reads "&Enable".
    EXPECT_EQ(host.clicked(item, 1), "");
    ASSERT_TRUE(serveUntil([&] { return std::count(host.signals().begin(), host.signals().end(), "LayoutUpdated") > 0; }));
    EXPECT_EQ(host.aboutToShow(item), std::optional<bool>(true));
    unsigned second = 0;
    EXPECT_EQ(host.layout(item, &second), menuWith("_Enable"));
    EXPECT_GT(second, first);
    pressHotKey();

    // Enable: "&Disable" again, and the hot key starts the browser (the press while disabled did not).
    EXPECT_EQ(host.clicked(item, 1), "");
    EXPECT_EQ(host.layout(item), menuWith("_Disable"));
    pressHotKey();
    ASSERT_TRUE(waitRecords(1));
    EXPECT_EQ(records().size(), 1u) << "the press while disabled started the browser";

    EXPECT_EQ(host.clicked(item, 99), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(shownPopup(), 0u) << "a menu opened for the host showed on the X display";
    EXPECT_TRUE(launcher.running());
}

TEST_F(StatusNotifierE2eTest, CloseChosenInTheHostsMenuEndsTheLauncherWithZeroAndTheItemGoes) {
    Process launcher = startRegistered();
    ASSERT_FALSE(item.empty());
    ASSERT_EQ(host.layout(item), menuWith("_Disable"));
    EXPECT_EQ(host.clicked(item, 3), "");
    EXPECT_EQ(launcher.waitExit(), 0);
    EXPECT_TRUE(serveUntil([&] { return watcher->items().empty(); })) << "the item outlived the launcher";
    EXPECT_TRUE(waitFor([&] { return !hotKeyHeld(); }));
}

TEST_F(StatusNotifierE2eTest, ActivateAndContextMenuAreClicksOnTheIconAndOpenTheProgramsMenuThere) {
    Process launcher = startRegistered();
    ASSERT_FALSE(item.empty());
    for (const char* member : {"Activate", "ContextMenu"}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(host.press(item, member, 40, 50), "");
        const xcb_window_t popup = waitPopup();
        ASSERT_NE(popup, 0u) << "no menu after " << member;
        EXPECT_EQ(probe.rootOrigin(popup), (host::Point{40, 50})) << "the menu opens where the host says";
        ASSERT_TRUE(waitMenuReady(popup));
        probe.tap(0xff1b);  // Escape
        ASSERT_TRUE(waitFor([&] { return shownPopup() == 0; }));
    }
    EXPECT_TRUE(launcher.running());
}

TEST_F(StatusNotifierE2eTest, TheIconDocksInXEmbedWhileTheWatcherIsGoneAndRegistersAgainWhenItReturns) {
    Process launcher = startRegistered();
    ASSERT_FALSE(item.empty());
    ASSERT_TRUE(probe.dockedIcons().empty());

    watcher.reset();
    ASSERT_NE(waitOneIcon(), 0u) << "no XEmbed icon once the watcher left";

    watcher = std::make_unique<StandInWatcher>(daemon.address());
    ASSERT_TRUE(serveUntil([&] { return !watcher->items().empty(); })) << "no registration with the new watcher";
    EXPECT_TRUE(waitFor([&] { return probe.dockedIcons().empty(); })) << "the XEmbed icon stayed beside the item";
    const std::string again = watcher->items().front();
    EXPECT_EQ(host.properties(again).text["Id"], "harnolt");
    EXPECT_EQ(host.layout(again), menuWith("_Disable"));
    EXPECT_TRUE(launcher.running());
}

}  // namespace
}  // namespace e2e
