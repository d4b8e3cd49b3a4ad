// The installed launcher in a Wayland session (as the launcher sees it: WAYLAND_DISPLAY set),
// where its hot key goes to the desktop's GlobalShortcuts portal: the real portal frontend with a
// stand-in backend (the test) on a private session bus. Its windows and icon stay on the Xvfb
// with an XEmbed tray, as under Xwayland.
#include <xcb/xcb.h>

#include "e2e_fixture.h"
#include "host/dbus/bus.h"
#include "host/dbus/testing/session_bus.h"
#include "host/portal/testing/stand_in_portal.h"

namespace e2e {
namespace {

using host::dbus::testing::SessionBus;
using host::portal::testing::StandInPortal;

class PortalE2eTest : public E2eTest {
protected:
    void SetUp() override {
        sessionBusAddress = daemon.address();
        environment = {"WAYLAND_DISPLAY=harnolt-test-compositor"};
        install();
        startTray();
    }
    // The launcher started, its icon docked and the portal asked for Ctrl+F12.
    Process startBound() {
        Process launcher = start("harnolt.exe");
        icon = waitOneIcon();
        EXPECT_NE(icon, 0u) << "the icon never docked";
        EXPECT_TRUE(portal.waitFor([](const auto& s) { return !s.empty() && !s.back().bound.empty(); }))
            << "the portal was never asked\n" << portal.frontendLog() << logText();
        const auto sessions = portal.sessions();
        if (!sessions.empty()) session = sessions.back().handle;
        return launcher;
    }
    // The user presses the shortcut, and the launcher has read the press: the frontend passed it
    // on (its log says so, and a call to it is answered after what it sent before), then the
    // launcher's connection answered a call sent after that.
    void pressAndSettle() {
        const auto received = [&] {
            const std::string log = portal.frontendLog();
            std::size_t count = 0;
            for (std::size_t at = 0; (at = log.find("Received activated", at)) != std::string::npos; ++at) ++count;
            return count;
        };
        const std::size_t before = received();
        portal.activate(session, "hotkey-1124");
        ASSERT_TRUE(waitFor([&] { return received() > before; }, kWaitMillis));
        ping("org.freedesktop.portal.Desktop");
        // The session's path names the launcher's connection: .../session/1_7/token is ":1.7".
        std::string sender = session.substr(0, session.rfind('/'));
        sender = ":" + sender.substr(sender.rfind('/') + 1);
        std::replace(sender.begin(), sender.end(), '_', '.');
        ping(sender);
    }
    void ping(const std::string& destination) {
        const auto reply = control->callAndWait(
            host::dbus::Message::methodCall(destination, "/", "org.freedesktop.DBus.Peer", "Ping"));
        ASSERT_FALSE(reply.isError()) << destination << ": " << reply.errorName();
    }
    void choose(int button, xcb_keysym_t item) {
        pressOn(icon, button);
        ASSERT_TRUE(waitMenuReady(waitPopup())) << "no menu after button " << button;
        probe.tap(item);
        ASSERT_TRUE(waitFor([&] { return shownPopup() == 0; })) << "the menu stayed";
    }

    SessionBus daemon;
    StandInPortal portal{daemon.address()};
    std::unique_ptr<host::dbus::Bus> control = host::dbus::Bus::open(daemon.address());
    std::string session;
    xcb_window_t icon = 0;
};

TEST_F(PortalE2eTest, APortalPressStartsTheBrowserOnceAndNoKeyIsGrabbedOnX) {
    Process launcher = startBound();
    const StandInPortal::Session asked = portal.sessions().back();
    for (const auto& list : {asked.created, asked.bound}) {
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].id, "hotkey-1124");
        EXPECT_EQ(list[0].trigger, "CTRL+F12");
    }
    EXPECT_FALSE(hotKeyHeld()) << "an X grab besides the portal";
    portal.activate(session, "hotkey-1124");
    ASSERT_TRUE(waitRecords(1)) << logText();
    pressAndSettle();
    ASSERT_TRUE(waitRecords(2));
    EXPECT_EQ(records().size(), 2u) << "one start per press";
}

TEST_F(PortalE2eTest, DisableHoldsForPortalPressesToo) {
    Process launcher = startBound();
    choose(3, 'd');
    pressAndSettle();
    choose(1, 'e');
    EXPECT_TRUE(records().empty()) << "a press while disabled started the browser";
    pressAndSettle();
    ASSERT_TRUE(waitRecords(1));
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(PortalE2eTest, AShortcutThePortalRefusesIsARefusedRegistration) {
    portal.answerBindWith(StandInPortal::Answer::Refuse);
    Process launcher = startBound();
    EXPECT_TRUE(portal.waitFor([](const auto& s) { return s.back().closed; })) << "the refused session stays open";
    EXPECT_TRUE(waitFor([&] {
        return logText().find("harnolt: the desktop's portal did not bind Ctrl+F12 (the portal refused it (response 2))") !=
               std::string::npos;
    })) << logText();
    EXPECT_FALSE(hotKeyHeld()) << "no X grab in its place";
    // The launcher goes on as with a key held elsewhere: its menu works.
    choose(3, 'c');
    EXPECT_EQ(launcher.waitExit(), 0);
}

}  // namespace
}  // namespace e2e
