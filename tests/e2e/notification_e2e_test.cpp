// Problems the launcher meets after start that leave it unable to work, as the user sees them:
// desktop notifications from a real notification server (notification-daemon) on a private
// session bus and the fixture's Xvfb, once per cause, and none where nothing went wrong. What the
// launcher sends is seen by dbus-monitor, what the server shows by its window on the display.
#include <xcb/xcb.h>

#include <algorithm>

#include "bus_monitor.h"
#include "e2e_fixture.h"
#include "host/dbus/bus.h"
#include "host/dbus/testing/session_bus.h"
#include "host/portal/hot_key_service_name.h"

namespace e2e {
namespace {

using host::dbus::testing::SessionBus;

constexpr const char* kServerName = "org.freedesktop.Notifications";

class NotificationE2eTest : public E2eTest {
protected:
    void SetUp() override {
        sessionBusAddress = daemon.address();
        install();
        monitor = BusMonitor(daemon.address(), path("bus.log"));
        ASSERT_TRUE(waitFor([&] { return monitor.listening(); }));
        notifier = Process({"/usr/lib/notification-daemon/notification-daemon"},
                           {"DISPLAY=" + server.name(), "DBUS_SESSION_BUS_ADDRESS=" + daemon.address()},
                           path("../notification-daemon.log"));
        ASSERT_TRUE(waitFor([&] { return monitor.nameTaken(kServerName); })) << "the notification server never started";
    }
    // The notifications the launcher asked for so far, after a call of the test's own that the
    // server got after them (what the launcher sent before has reached it then).
    std::size_t notices() {
        const std::size_t mark = monitor.end();
        control->send(host::dbus::Message::methodCall(kServerName, "/org/freedesktop/Notifications", kServerName,
                                                      "GetServerInformation"));
        control->flush();
        EXPECT_TRUE(waitFor([&] { return monitor.find("method call", "GetServerInformation", mark) != std::string::npos; }));
        const std::string text = monitor.text();
        std::size_t count = 0;
        for (std::size_t at = 0; (at = text.find("member=Notify", at)) != std::string::npos; ++at) ++count;
        return count;
    }
    bool noticeSays(const std::string& words) {
        return waitFor([&] { return monitor.text().find(words) != std::string::npos; });
    }
    // trayer embeds a window of the server's as well: the launcher's icon is another one.
    bool launcherIconDocked() {
        return waitFor([&] {
            const std::vector<xcb_window_t> icons = probe.dockedIcons();
            return std::any_of(icons.begin(), icons.end(), [&](xcb_window_t icon) {
                return probe.stringProperty(icon, "WM_CLASS").find("notification-daemon") == std::string::npos;
            });
        });
    }
    // The server shows one: a viewable window of notification-daemon's on the display.
    bool serverShows() { return waitFor([&] { return findTopLevel("Notification-daemon", "") != 0; }); }

    SessionBus daemon;
    BusMonitor monitor;
    Process notifier;  // the desktop's notification server
    std::unique_ptr<host::dbus::Bus> control = host::dbus::Bus::open(daemon.address());
};

TEST_F(NotificationE2eTest, NothingWentWrongNothingIsNoticed) {
    startTray();
    Process launcher = start("harnolt.exe");
    ASSERT_TRUE(launcherIconDocked());
    ASSERT_TRUE(waitFor([&] { return hotKeyHeld(); }));
    EXPECT_EQ(notices(), 0u) << monitor.text();
    EXPECT_EQ(findTopLevel("Notification-daemon", ""), 0u) << "the server shows something";
}

// Another program holds Ctrl+F12 (a client of its own, grabbing it before the launcher starts).
TEST_F(NotificationE2eTest, AHotKeyHeldByAnotherProgramIsNoticedOnce) {
    startTray();
    xcb_connection_t* other = xcb_connect(server.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_grab_key(other, 1, probe.root(), XCB_MOD_MASK_CONTROL, probe.keycode(0xffc9), XCB_GRAB_MODE_ASYNC,
                 XCB_GRAB_MODE_ASYNC);
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));  // the grab is the server's now

    Process launcher = start("harnolt.exe");
    ASSERT_TRUE(launcherIconDocked());
    EXPECT_TRUE(noticeSays("string \"harnolt: Ctrl+F12 does nothing\"")) << monitor.text();
    EXPECT_TRUE(noticeSays("Ctrl+F12 is held by another program")) << monitor.text();
    EXPECT_NE(logText().find("harnolt: Ctrl+F12 is held by another program"), std::string::npos) << logText();
    EXPECT_TRUE(serverShows()) << "notification-daemon showed nothing";
    EXPECT_EQ(notices(), 1u) << monitor.text();
    xcb_disconnect(other);
}

// A Wayland session with no portal for global shortcuts, where another program holds the bus name
// a key binding of the desktop would call: the key reaches the launcher only in X windows.
TEST_F(NotificationE2eTest, AHotKeyWithNoRouteOutsideXWindowsIsNoticed) {
    startTray();
    ASSERT_TRUE(control->requestName(host::portal::hotKeyServiceName(path(""))));
    environment = {"WAYLAND_DISPLAY=harnolt-test-compositor"};
    Process launcher = start("harnolt.exe");
    ASSERT_TRUE(launcherIconDocked());
    EXPECT_TRUE(noticeSays("string \"harnolt: its hot key works only in X programs' windows\"")) << monitor.text();
    EXPECT_NE(logText().find("so its hot key is an X grab"), std::string::npos) << logText();
    EXPECT_EQ(notices(), 1u) << monitor.text();
}

TEST_F(NotificationE2eTest, AnIconNoTrayShowsIsNoticedAndDocksWhenATrayComes) {
    Process launcher = start("harnolt.exe");
    EXPECT_TRUE(noticeSays("string \"harnolt: its icon shows nowhere\"")) << monitor.text() << logText();
    EXPECT_TRUE(serverShows());
    startTray();
    EXPECT_TRUE(launcherIconDocked()) << "the icon never docked: " << logText();
    EXPECT_EQ(notices(), 1u) << monitor.text();
}

}  // namespace
}  // namespace e2e
