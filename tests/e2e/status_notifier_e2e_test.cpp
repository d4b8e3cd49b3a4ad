// The installed launcher on a desktop whose tray speaks StatusNotifierItem: a private session bus
// with a stand-in watcher and host (the test), beside an XEmbed tray that must stay empty while
// the watcher is there and take the icon when it goes.
#include <xcb/xcb.h>

#include "e2e_fixture.h"
#include "host/dbus/testing/session_bus.h"
#include "host/dbus/testing/stand_in_host.h"
#include "host/dbus/testing/wrong_arguments.h"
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
    // The probe's events may wait in its queue, unseen by a poll: the condition read from the X
    // server is read again in short turns.
    bool serveUntil(const std::function<bool()>& condition) {
        constexpr int kTurnMillis = 20;
        std::vector<host::dbus::Bus*> buses{&host.bus()};
        if (watcher) buses.push_back(&watcher->bus());
        for (int served = 0; served < kWaitMillis; served += kTurnMillis)
            if (host::dbus::testing::serveUntil(buses, condition, kTurnMillis, {xcb_get_file_descriptor(probe.get())}))
                return true;
        return condition();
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

    SessionBus daemon{{.anyUser = true, .namesRefused = {}}};  // a watcher of another user may come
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

// Each on a launcher of its own: a second press soon after the first menu closed has, on a loaded
// machine, opened no menu (an open question; see the X11 tests for presses in a row).
class StatusNotifierClickE2eTest : public StatusNotifierE2eTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StatusNotifierClickE2eTest, AClickOnTheIconOpensTheProgramsMenuThere) {
    Process launcher = startRegistered();
    ASSERT_FALSE(item.empty());
    const char* member = GetParam();
    EXPECT_EQ(host.press(item, member, 40, 50), "");
    const xcb_window_t popup = waitPopup();
    ASSERT_NE(popup, 0u) << "no menu after " << member;
    EXPECT_EQ(probe.rootOrigin(popup), (host::Point{40, 50})) << "the menu opens where the host says";
    ASSERT_TRUE(waitMenuReady(popup));
    probe.tap(0xff1b);  // Escape
    ASSERT_TRUE(waitFor([&] { return shownPopup() == 0; }));
    EXPECT_TRUE(launcher.running());
}

INSTANTIATE_TEST_SUITE_P(Members, StatusNotifierClickE2eTest, ::testing::Values("Activate", "ContextMenu"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Any program on the bus may call the icon's objects with anything: every method with every
// signature it does not take is refused, nothing is clicked or chosen, the launcher goes on.
TEST_F(StatusNotifierE2eTest, CallsWithWrongArgumentsAreRefusedAndTheLauncherGoesOn) {
    Process launcher = startRegistered();
    ASSERT_FALSE(item.empty());
    const auto calls =
        host::dbus::testing::callWithEveryWrongSignature(host.bus(), item, host::dbus::testing::trayIconMethods());
    ASSERT_TRUE(serveUntil([&] { return host::dbus::testing::allAnswered(calls); })) << "some calls were never answered";
    const std::vector<std::string> wrong = host::dbus::testing::notInvalidArgs(calls);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << calls.size() << ", the first: " << wrong.front();
    EXPECT_TRUE(launcher.running());
    EXPECT_EQ(host.layout(item), menuWith("_Disable")) << "a call chose Disable";
    EXPECT_EQ(shownPopup(), 0u) << "a call opened the menu";
    EXPECT_EQ(watcher->items(), std::vector<std::string>{item}) << "the item lost its connection";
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

// A watcher that does not take the item is as none: the icon docks through XEmbed (for one that
// never answers, after the bounded wait), the log says why, and the next watcher takes the item.
TEST_F(StatusNotifierE2eTest, AWatcherThatDoesNotTakeTheItemLeavesTheIconInXEmbedUntilOneThatDoesComes) {
    using Answer = StandInWatcher::Answer;
    const struct {
        const char* name;
        Answer answer;
        bool anotherUser;
        const char* logged;
    } cases[] = {
        {"refuses", Answer::Refuse, false, "(it answered org.freedesktop.DBus.Error.Failed: the stand-in watcher takes no items)"},
        {"never answers", Answer::Never, false, "(it did not answer within 2 s)"},
        {"runs as another user", Answer::Take, true, "(it runs as another user)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.anotherUser && geteuid() != 0) continue;  // only root can run a watcher as another user
        watcher.reset();
        Process theirs;
        if (c.anotherUser) {
            theirs = Process({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", HARNOLT_STAND_IN_WATCHER,
                              "--serve-uid", std::to_string(geteuid())},
                             {"DBUS_SESSION_BUS_ADDRESS=" + daemon.address()}, path("../theirs.log"));
            ASSERT_TRUE(waitFor([&] { return host.bus().nameHasOwner("org.kde.StatusNotifierWatcher"); }));
        } else {
            watcher = std::make_unique<StandInWatcher>(daemon.address());
            watcher->answerWith(c.answer);
        }
        Process launcher = start("harnolt.exe");
        ASSERT_TRUE(serveUntil([&] { return !probe.dockedIcons().empty(); })) << "no XEmbed icon: " << logText();
        if (watcher) {
            EXPECT_EQ(watcher->registrationsAsked(), 1);
        }
        EXPECT_TRUE(waitFor([&] {
            return logText().find("did not take the tray icon " + std::string(c.logged)) != std::string::npos;
        })) << logText();

        watcher.reset();
        theirs.stop();
        watcher = std::make_unique<StandInWatcher>(daemon.address());
        ASSERT_TRUE(serveUntil([&] { return !watcher->items().empty(); })) << "the next watcher was not asked";
        EXPECT_TRUE(waitFor([&] { return probe.dockedIcons().empty(); })) << "the XEmbed icon stayed beside the item";
        EXPECT_TRUE(launcher.running());
    }
}

}  // namespace
}  // namespace e2e
