// The installed launcher in a KDE Plasma 5.27 Wayland session, every part of it the desktop's own:
// kwin_wayland on a virtual output, the KDE GlobalShortcuts portal behind the real frontend, on a
// private session bus (KdeSession). Ctrl+F12 is pressed as kwin's own input (FakeInput), so the
// press takes the way a person's does: kwin's shortcut handling, kglobalaccel, the KDE backend,
// the frontend, the launcher. The launcher's windows and tray icon are on the fixture's Xvfb with
// an XEmbed tray (an X11 program's place under Xwayland); no key is grabbed there.
#include <linux/input-event-codes.h>

#include <memory>
#include <optional>
#include <string>

#include "e2e_fixture.h"
#include "fake_input.h"
#include "host/dbus/bus.h"
#include "host/dbus/testing/session_bus.h"
#include "host/portal/global_shortcuts.h"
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
        bindMarker();
        environment = kde->environment();
        install();
        startTray();
    }
    void TearDown() override {
        if (HasFailure() && kde) std::cerr << kde->logs();
    }

    // The launcher started, its icon docked: it registered its hot key before it docked the icon,
    // through the portal alone. KDE 5.27 binds it from CreateSession and opens System Settings'
    // shortcut page for each BindShortcuts: a launcher started at each log-on must not ask that.
    // It asked kglobalaccel for the shortcut's key before it docked the icon too, so a log that
    // has not said the key is lost by then never will.
    Process startBound(bool keyless = false) {
        Process launcher = start("harnolt.exe");
        icon = waitOneIcon();
        EXPECT_NE(icon, 0u) << "the icon never docked\n" << logText();
        const std::string log = logText();
        EXPECT_EQ(log.find("portal did not bind"), std::string::npos) << log;
        if (!keyless) {
            EXPECT_EQ(log.find(kKeyless), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("this is a Wayland session and"), std::string::npos) << log;
        EXPECT_FALSE(hotKeyHeld()) << "an X grab besides the portal";
        EXPECT_EQ(kde->backendLog().find(std::string("systemsettings://kcm_keys/") + kComponent), std::string::npos)
            << "the launcher's start opened System Settings";
        return launcher;
    }
    // Ctrl+key on kwin's keyboard, until all that came of it has reached the launcher; how many
    // Activated the frontend passed on for the launcher's shortcut. A marker key of the test's own
    // portal session follows it: each step (kwin, the KDE backend, the frontend) passes the two
    // on in the order they came, so once the marker's Activated is here the frontend has passed
    // on the press's, and the launcher has read that before it answers a Ping sent after.
    std::size_t press(const Process& launcher, std::uint32_t key) {
        const std::size_t before = activations();
        const int markedBefore = marked;
        EXPECT_TRUE(keyboard->chord({KEY_LEFTCTRL, key})) << "kwin closed the fake input";
        EXPECT_TRUE(keyboard->chord({KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_F12})) << "kwin closed the fake input";
        EXPECT_TRUE(host::dbus::testing::serveUntil({control.get()}, [&] { return marked > markedBefore; }))
            << "the marker key never came through";
        ping(connectionOf(launcher.pid()));
        return activations() - before;
    }
    // The frontend notes each Activated it passes on (--verbose), with the shortcut's id.
    std::size_t activations() {
        const std::string log = kde->frontendLog();
        const std::string line = std::string(" for ") + kShortcut + "\n";
        std::size_t count = 0;
        for (std::size_t at = 0; (at = log.find("Received activated", at)) != std::string::npos; ++at) {
            const std::size_t end = log.find('\n', at);
            if (end == std::string::npos) break;  // a line still being written
            count += log.compare(end + 1 - line.size(), line.size(), line) == 0;
        }
        return count;
    }
    // The marker: Ctrl+Shift+F12 (free in KDE's defaults) through the same portal, for the test.
    void bindMarker() {
        std::string why;
        marker = host::portal::GlobalShortcuts::open(*control, "harnolt-test-marker", [&](const host::HotKey&) { ++marked; },
                                                     &why);
        ASSERT_TRUE(marker) << why;
        ASSERT_TRUE(marker->bind(host::HotKey{0, 7, host::ModControl | host::ModShift, 0x7B}, &why)) << why;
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

    // The user gives the launcher's shortcut other keys in the desktop's settings (System
    // Settings > Shortcuts writes them to kglobalaccel so).
    // Any other shortcut's keys are set so as well (none: the shortcut is freed).
    void rebindInSettings(std::optional<std::int32_t> qtKeys, const std::string& component = kComponent,
                          const std::string& shortcut = kShortcut) {
        auto call = host::dbus::Message::methodCall("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                                                    "setForeignShortcut");
        {
            host::dbus::Writer args = call.writer();
            args.strings({component, shortcut, component, shortcut});
            host::dbus::Writer keys = args.array("i");
            if (qtKeys) keys.int32(*qtKeys);
        }
        const auto reply = control->callAndWait(call);
        ASSERT_FALSE(reply.isError()) << reply.errorName();
    }
    // How KDE names the launcher's shortcut: the portal session's token is the component (the
    // launcher, not sandboxed, has no application id), the shortcut's id the action.
    static constexpr const char* kComponent = "harnolt_hotkey_1124";
    static constexpr const char* kShortcut = "hotkey-1124";
    static constexpr const char* kKeyless =
        "KDE's portal bound Ctrl+F12, but another shortcut holds that key, so KDE gave harnolt's shortcut no key "
        "and Ctrl+F12 does nothing here: in System Settings > Shortcuts, give harnolt_hotkey_1124 a key (Ctrl+F12 "
        "once you free it from the other shortcut)";
    static constexpr std::int32_t kQtCtrlF11 = 0x04000000 | 0x0100003a;  // Qt::CTRL | Qt::Key_F11
    static constexpr std::int32_t kQtCtrlF12 = 0x04000000 | 0x0100003b;

    SessionBus bus;
    std::unique_ptr<kde::KdeSession> kde;
    std::unique_ptr<kde::FakeInput> keyboard;
    std::unique_ptr<host::dbus::Bus> control = host::dbus::Bus::open(bus.address());
    std::unique_ptr<host::portal::GlobalShortcuts> marker;
    int marked = 0;
    xcb_window_t icon = 0;
};

TEST_F(KdePortalE2eTest, CtrlF12InKwinStartsTheBrowserOncePerPress) {
    Process launcher = startBound();
    ASSERT_EQ(press(launcher, KEY_F12), 1u) << "the portal never passed the press on";
    ASSERT_TRUE(waitRecords(1)) << logText();
    EXPECT_EQ(records().size(), 1u) << "one start per press";
    ASSERT_EQ(press(launcher, KEY_F12), 1u);
    ASSERT_TRUE(waitRecords(2)) << logText();
    EXPECT_EQ(records().size(), 2u) << "one start per press";
    EXPECT_EQ(press(launcher, KEY_F11), 0u) << "another key passed on as the hot key";
}

TEST_F(KdePortalE2eTest, DisableHoldsAndCloseEndsTheLauncher) {
    Process launcher = startBound();
    choose(3, 'd');
    ASSERT_EQ(press(launcher, KEY_F12), 1u);
    EXPECT_TRUE(records().empty()) << "a press while disabled started the browser";
    choose(1, 'e');
    ASSERT_EQ(press(launcher, KEY_F12), 1u);
    ASSERT_TRUE(waitRecords(1)) << logText();
    choose(3, 'c');
    EXPECT_EQ(launcher.waitExit(), 0);
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(KdePortalE2eTest, TheKeysTheUserChoseInTheSettingsHoldFromOneStartToTheNext) {
    {
        Process launcher = startBound();
        rebindInSettings(kQtCtrlF11);
        ASSERT_EQ(press(launcher, KEY_F11), 1u) << "the keys chosen in the settings do nothing";
        ASSERT_TRUE(waitRecords(1)) << logText();
        choose(3, 'c');
        ASSERT_EQ(launcher.waitExit(), 0);
    }
    // The next start asks for Ctrl+F12 again, in a session of the same token: KDE keeps the
    // user's keys for it.
    Process launcher = startBound();
    EXPECT_EQ(press(launcher, KEY_F12), 0u) << "Ctrl+F12 came back in place of the user's keys";
    ASSERT_EQ(press(launcher, KEY_F11), 1u) << "the user's keys were lost";
    ASSERT_TRUE(waitRecords(2)) << logText();
    EXPECT_EQ(records().size(), 2u);
}

// Another program held Ctrl+F12 through the portal before the launcher started: KDE 5.27 answers
// the launcher's shortcut bound all the same, and kglobalaccel gives the other the presses.
TEST_F(KdePortalE2eTest, TheLogSaysWhenAnotherShortcutHoldsTheKeyAndAKeySetLaterWorks) {
    int otherPressed = 0;
    std::string why;
    auto other = host::portal::GlobalShortcuts::open(*control, "other-program",
                                                     [&](const host::HotKey&) { ++otherPressed; }, &why);
    ASSERT_TRUE(other) << why;
    ASSERT_TRUE(other->bind(host::HotKey{0, 1, host::ModControl, 0x7B}, &why)) << why;
    Process launcher = startBound(true);
    ASSERT_TRUE(waitFor([&] { return logText().find(kKeyless) != std::string::npos; })) << logText();
    EXPECT_EQ(press(launcher, KEY_F12), 0u) << "the key reached the launcher: nothing was lost";
    EXPECT_EQ(otherPressed, 1) << "the other program does not hold the key";
    // The binding stays: the user frees the key in the settings (the other program's session
    // alone would keep it: KDE reserves the keys of shortcuts whose program is gone) and gives it
    // to the launcher's shortcut, which has it at once.
    rebindInSettings(std::nullopt, "other_program_hotkey_1", "hotkey-1");
    rebindInSettings(kQtCtrlF12);
    ASSERT_EQ(press(launcher, KEY_F12), 1u) << "the key set in the settings does nothing";
    ASSERT_TRUE(waitRecords(1)) << logText();
    EXPECT_EQ(otherPressed, 1) << "the freed key still reached the other program";
}

}  // namespace
}  // namespace e2e
