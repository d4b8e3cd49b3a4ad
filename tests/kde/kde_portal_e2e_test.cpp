// The installed launcher in a KDE Plasma 5.27 Wayland session, every part of it the desktop's own:
// kwin_wayland on a virtual output, the KDE GlobalShortcuts portal behind the real frontend, on a
// private session bus (KdeSession). Ctrl+F12 is pressed as kwin's own input (FakeInput), so the
// press takes the way a person's does: kwin's shortcut handling, kglobalaccel, the KDE backend,
// the frontend, the launcher. The launcher's windows and tray icon are on the fixture's Xvfb with
// an XEmbed tray (an X11 program's place under Xwayland); no key is grabbed there.
#include <linux/input-event-codes.h>

#include <algorithm>
#include <memory>

#include "e2e_fixture.h"
#include "fake_input.h"
#include "host/dbus/bus.h"
#include "host/dbus/testing/session_bus.h"
#include "kde_session.h"

namespace e2e {
namespace {

using host::dbus::testing::SessionBus;

class KdePortalE2eTest : public E2eTest {
protected:
    void SetUp() override {
        sessionBusAddress = bus.address();
        kde = std::make_unique<kde::KdeSession>(bus.address());
        keyboard = std::make_unique<kde::FakeInput>(kde->socket());
        environment = kde->environment();
        install();
        startTray();
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << kde->logs();
    }

    // The launcher started, its icon docked: it registered its hot key before it docked the icon,
    // through the portal alone. KDE 5.27 binds it from CreateSession and opens System Settings'
    // shortcut page for each BindShortcuts: a launcher started at each log-on must not ask that.
    Process startBound() {
        Process launcher = start("harnolt.exe");
        icon = waitOneIcon();
        EXPECT_NE(icon, 0u) << "the icon never docked\n" << logText();
        const std::string log = logText();
        EXPECT_EQ(log.find("portal did not bind"), std::string::npos) << log;
        EXPECT_EQ(log.find("this is a Wayland session and"), std::string::npos) << log;
        EXPECT_FALSE(hotKeyHeld()) << "an X grab besides the portal";
        EXPECT_EQ(kde->backendLog().find("systemsettings://kcm_keys/"), std::string::npos)
            << "the launcher's start opened System Settings";
        return launcher;
    }
    // Ctrl+F12 on kwin's keyboard, and the launcher has read what came of it: the frontend passed
    // an Activated on (its log says so, and it answers a call after what it sent before), then
    // the launcher's connection answered a call sent after that.
    void pressAndSettle(const Process& launcher) {
        const auto activations = [&] {
            const std::string log = kde->frontendLog();
            std::size_t count = 0;
            for (std::size_t at = 0; (at = log.find("Received activated", at)) != std::string::npos; ++at) ++count;
            return count;
        };
        const std::size_t before = activations();
        ASSERT_TRUE(keyboard->chord({KEY_LEFTCTRL, KEY_F12})) << "kwin closed the fake input";
        ASSERT_TRUE(waitFor([&] { return activations() > before; })) << "the portal never passed the press on";
        ping("org.freedesktop.portal.Desktop");
        ping(connectionOf(launcher.pid()));
    }
    void ping(const std::string& destination) {
        const auto reply = control->callAndWait(
            host::dbus::Message::methodCall(destination, "/", "org.freedesktop.DBus.Peer", "Ping"));
        ASSERT_FALSE(reply.isError()) << destination << ": " << reply.errorName();
    }
    // The bus connection of this process (the launcher has one).
    std::string connectionOf(pid_t pid) {
        const auto names = control->callAndWait(host::dbus::Message::methodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames"));
        host::dbus::Reader list = names.reader().recurse();
        while (!list.atEnd() && !list.failed()) {
            const std::string name = list.string();
            if (name.rfind(':', 0) != 0) continue;
            auto ask = host::dbus::Message::methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "GetConnectionUnixProcessID");
            ask.writer().string(name);
            const auto answer = control->callAndWait(ask);
            if (!answer.isError() && answer.reader().uint32() == std::uint32_t(pid)) return name;
        }
        ADD_FAILURE() << "process " << pid << " has no connection to the bus";
        return "org.freedesktop.DBus";
    }
    void choose(int button, xcb_keysym_t item) {
        pressOn(icon, button);
        ASSERT_TRUE(waitMenuReady(waitPopup())) << "no menu after button " << button;
        probe.tap(item);
        ASSERT_TRUE(waitFor([&] { return shownPopup() == 0; })) << "the menu stayed";
    }

    SessionBus bus;
    std::unique_ptr<kde::KdeSession> kde;
    std::unique_ptr<kde::FakeInput> keyboard;
    std::unique_ptr<host::dbus::Bus> control = host::dbus::Bus::open(bus.address());
    xcb_window_t icon = 0;
};

TEST_F(KdePortalE2eTest, CtrlF12InKwinStartsTheBrowserOncePerPress) {
    Process launcher = startBound();
    pressAndSettle(launcher);
    ASSERT_TRUE(waitRecords(1)) << logText();
    EXPECT_EQ(records().size(), 1u) << "one start per press";
    pressAndSettle(launcher);
    ASSERT_TRUE(waitRecords(2)) << logText();
    EXPECT_EQ(records().size(), 2u) << "one start per press";
}

TEST_F(KdePortalE2eTest, DisableHoldsAndCloseEndsTheLauncher) {
    Process launcher = startBound();
    choose(3, 'd');
    pressAndSettle(launcher);
    EXPECT_TRUE(records().empty()) << "a press while disabled started the browser";
    choose(1, 'e');
    pressAndSettle(launcher);
    ASSERT_TRUE(waitRecords(1)) << logText();
    choose(3, 'c');
    EXPECT_EQ(launcher.waitExit(), 0);
    EXPECT_EQ(records().size(), 1u);
}

}  // namespace
}  // namespace e2e
