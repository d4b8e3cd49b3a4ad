// The desktop's tray icons as StatusNotifierItems over the X11 display, on a private bus with a
// stand-in watcher and host, beside an XEmbed tray: what win32 asks of the display (add, modify, delete) and what a
// host's clicks become. The stand-in host's calls wait for their answers on a thread of the test
// while the display is served here, as the program's loop would serve it.
#include <gtest/gtest.h>

#include <future>

#include "host/dbus/testing/session_bus.h"
#include "host/dbus/testing/stand_in_host.h"
#include "host/desktop/desktop.h"
#include "host/x11/testing/x11_fixture.h"

namespace host::x11::testing {
namespace {

using dbus::testing::SessionBus;
using dbus::testing::SessionBusAddress;
using dbus::testing::StandInHost;
using dbus::testing::StandInWatcher;
using Kind = InputEvent::Kind;

class StatusNotifierOnX : public X11Test {
protected:
    StatusNotifierOnX() { tray = startTray(server.name(), probe); }

    // What the host asks, answered while the display is served.
    template <class Ask>
    auto whileServing(Ask ask) {
        std::atomic<bool> done = false;
        auto answer = std::async(std::launch::async, [&] {
            auto result = ask();
            done = true;
            return result;
        });
        serveUntil(desktop, [&] { return done.load(); });
        return answer.get();
    }
    bool serveWatcher(const std::function<bool()>& condition) {
        return dbus::testing::serveUntil({&watcher.bus(), &host.bus()}, condition);
    }
    // The display's own sending done, then the stand-ins served until the condition.
    bool settleThenServe(const std::function<bool()>& condition) {
        serveUntil(desktop, [] { return true; });
        desktop.nextInput(desktop.now());
        return serveWatcher(condition);
    }
    static TrayIcon icon(const std::string& tip, std::vector<Image> images) { return TrayIcon{std::move(images), tip}; }

    SessionBus daemon;
    SessionBusAddress address{daemon.address()};
    StandInWatcher watcher{daemon.address()};
    StandInHost host{daemon.address()};
    desktop::Desktop desktop{display, loop, "harnolt"};  // the routes above the display, as main sets them
    ChildProcess tray;
};

TEST_F(StatusNotifierOnX, AddModifyAndDeleteAreTheItemsRegistrationItsNewLookAndItsEnd) {
    desktop.windowCreated(1, windowInfo("Caf\xC3\xA9", {0, 0, 10, 10}, false));  // a hidden owner, a title beyond ASCII (UTF-8)
    ASSERT_TRUE(desktop.addTrayIcon(1, 7, icon("One", {solid(16, 16, 0x80FF0000)})));
    ASSERT_TRUE(serveWatcher([&] { return !watcher.items().empty(); }));
    const std::string item = watcher.items().front();
    EXPECT_EQ(host.bus().nameOwner(desktop.statusNotifierItemOf(1, 7)), item) << "registered by its path";
    EXPECT_EQ(display.trayIconWindowOf(1, 7), 0u) << "an XEmbed icon beside the item";

    StandInHost::Properties p = whileServing([&] { return host.properties(item); });
    EXPECT_EQ(p.text["Title"], "Caf\xC3\xA9");
    EXPECT_EQ(p.tipTitle, "One");
    ASSERT_EQ(p.icons.size(), 1u);
    EXPECT_EQ(p.icons[0].argb.size(), 16u * 16u * 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(p.icons[0].argb.begin(), p.icons[0].argb.begin() + 4),
              (std::vector<std::uint8_t>{0x80, 0xFF, 0x00, 0x00}));

    // NIM_MODIFY: the new tip and images, and the signals that tell hosts to read them again.
    ASSERT_TRUE(desktop.modifyTrayIcon(1, 7, icon("Two", {solid(32, 32, 0xFF0000FF), solid(16, 16, 0xFF00FF00)})));
    ASSERT_TRUE(settleThenServe([&] {
        const auto& s = host.signals();
        return std::count(s.begin(), s.end(), "NewIcon") && std::count(s.begin(), s.end(), "NewToolTip");
    })) << ::testing::PrintToString(host.signals());
    p = whileServing([&] { return host.properties(item); });
    EXPECT_EQ(p.tipTitle, "Two");
    ASSERT_EQ(p.icons.size(), 2u);
    EXPECT_EQ(p.icons[0].width, 32);
    EXPECT_EQ(p.icons[1].width, 16);
    EXPECT_EQ(p.icons[1].argb[2], 0xFF) << "green of 0xFF00FF00 is the third byte";

    // NIM_DELETE: the item's name goes, so the watcher forgets it.
    ASSERT_TRUE(desktop.removeTrayIcon(1, 7));
    EXPECT_TRUE(settleThenServe([&] { return watcher.items().empty(); }));
    EXPECT_FALSE(desktop.modifyTrayIcon(1, 7, icon("Three", {})));
}

TEST_F(StatusNotifierOnX, AHostsActivateSecondaryActivateAndContextMenuAreLeftMiddleAndRightClicksOnTheIcon) {
    ASSERT_TRUE(desktop.addTrayIcon(1, 7, icon("One", {solid(16, 16, 0xFFFF0000)})));
    ASSERT_TRUE(serveWatcher([&] { return !watcher.items().empty(); }));
    const std::string item = watcher.items().front();
    const struct {
        const char* member;
        int button;
    } cases[] = {{"Activate", 1}, {"SecondaryActivate", 2}, {"ContextMenu", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        auto answer = std::async(std::launch::async, [&] { return host.press(item, c.member, 30, 40); });
        for (Kind kind : {Kind::ButtonDown, Kind::ButtonUp}) {
            const std::optional<InputEvent> e = nextMatching(desktop, [](const InputEvent& e) { return e.onTrayIcon(); });
            ASSERT_TRUE(e);
            EXPECT_EQ(e->kind(), kind);
            EXPECT_EQ(e->button(), c.button);
            EXPECT_EQ(e->window(), 1u);
            EXPECT_EQ(e->trayId(), 7u);
            EXPECT_EQ(e->at(), (Point{30, 40}));
        }
        serveUntil(desktop, [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        EXPECT_EQ(answer.get(), "");
    }
    EXPECT_EQ(desktop.pointer(), (Point{30, 40})) << "the program reads the host's point as the pointer";
}

TEST_F(StatusNotifierOnX, WithoutAWatcherTheIconDocksThroughXEmbedAndMovesWhenOneComes) {
    // The fixture's watcher leaves before the icon comes.
    watcher.bus().releaseName("org.kde.StatusNotifierWatcher");
    watcher.bus().flush();
    ASSERT_TRUE(dbus::testing::serveUntil({&host.bus()}, [&] { return !host.bus().nameHasOwner("org.kde.StatusNotifierWatcher"); }));
    EXPECT_TRUE(desktop.addTrayIcon(1, 7, icon("One", {solid(16, 16, 0xFFFF0000)})));
    ASSERT_TRUE(serveUntil(desktop, [&] {
        const xcb_window_t w = display.trayIconWindowOf(1, 7);
        return w && probe.parent(w) != probe.root() && probe.viewable(w);
    })) << "no XEmbed icon without a watcher";
    EXPECT_EQ(desktop.statusNotifierItemOf(1, 7), "");

    StandInWatcher comes(daemon.address());
    ASSERT_TRUE(serveUntil(desktop, [&] { return !desktop.statusNotifierItemOf(1, 7).empty(); }));
    EXPECT_EQ(display.trayIconWindowOf(1, 7), 0u) << "the XEmbed icon stayed beside the item";
    EXPECT_TRUE(dbus::testing::serveUntil({&comes.bus()}, [&] { return !comes.items().empty(); }));
}

}  // namespace
}  // namespace host::x11::testing
