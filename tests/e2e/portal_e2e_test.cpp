// The installed launcher in a Wayland session (as the launcher sees it: WAYLAND_DISPLAY set),
// where its hot key goes to the desktop's GlobalShortcuts portal: the real portal frontend with a
// stand-in backend (the test) on a private session bus. Its windows and icon stay on the Xvfb
// with an XEmbed tray, as under Xwayland. Where no portal offers global shortcuts (GNOME 43),
// the desktop's own key binding (GNOME's custom shortcut, which install adds) runs the tool, which
// hands the press to the launcher on the session bus.
#include <xcb/xcb.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "e2e_fixture.h"
#include "host/dbus/bus.h"
#include "host/dbus/testing/session_bus.h"
#include "host/portal/hot_key_service_name.h"
#include "host/portal/testing/stand_in_portal.h"

namespace e2e {
namespace {

using host::dbus::testing::SessionBus;
using host::portal::testing::StandInPortal;

// A Wayland session on a private bus, with a GNOME whose settings live in the test's folder
// (gsettings' keyfile backend), so install's key binding never reaches the user's own desktop.
class WaylandE2eTest : public E2eTest {
protected:
    explicit WaylandE2eTest(const SessionBus::Policy& policy = {}) : daemon(policy) {}
    void SetUp() override {
        sessionBusAddress = daemon.address();
        environment = {"WAYLAND_DISPLAY=harnolt-test-compositor", "GSETTINGS_BACKEND=keyfile",
                       "XDG_CONFIG_HOME=" + path("../config")};
        install();
        startTray();
    }
    void choose(int button, xcb_keysym_t item) {
        pressOn(icon, button);
        ASSERT_TRUE(waitMenuReady(waitPopup())) << "no menu after button " << button;
        probe.tap(item);
        ASSERT_TRUE(waitFor([&] { return shownPopup() == 0; })) << "the menu stayed";
    }

    SessionBus daemon;
    xcb_window_t icon = 0;
};

class PortalE2eTest : public WaylandE2eTest {
protected:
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
    StandInPortal portal{daemon.address()};
    std::unique_ptr<host::dbus::Bus> control = host::dbus::Bus::open(daemon.address());
    std::string session;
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

// The portal's frontend restarts while the launcher runs: the launcher binds its key again from its
// own wait, and presses start the browser again.
TEST_F(PortalE2eTest, AfterThePortalRestartsAPressStartsTheBrowserAgain) {
    Process launcher = startBound();
    const std::size_t before = portal.sessions().size();
    portal.restartFrontend();
    ASSERT_TRUE(portal.waitFor([&](const auto& s) { return s.size() > before && !s.back().bound.empty(); }))
        << "the launcher never asked again\n" << portal.frontendLog() << logText();
    EXPECT_EQ(portal.sessions().back().handle, session) << "the same session token";
    pressAndSettle();
    ASSERT_TRUE(waitRecords(1)) << logText();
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

// A portal that does not answer at once holds up neither the icon nor the key: the key is an X
// grab until the portal answers, and the portal's binding when it does.
TEST_F(PortalE2eTest, APortalThatDoesNotAnswerAtOnceDelaysNothingAndItsLateAnswerIsTaken) {
    portal.answerBindWith(StandInPortal::Answer::Hold);
    Process launcher = start("harnolt.exe");
    icon = waitOneIcon();
    ASSERT_NE(icon, 0u) << "the icon never docked";
    ASSERT_TRUE(waitFor([&] { return hotKeyHeld(); }, 5000)) << "no X grab meanwhile: " << logText();
    EXPECT_NE(logText().find("harnolt: the desktop's portal has not answered for Ctrl+F12 within 2 s"), std::string::npos)
        << logText();
    pressHotKey();
    ASSERT_TRUE(waitRecords(1)) << "the X grab does not start the browser";

    portal.answerHeld();
    ASSERT_TRUE(waitFor([&] { return logText().find("bound Ctrl+F12 after all") != std::string::npos; })) << logText();
    EXPECT_TRUE(waitFor([&] { return !hotKeyHeld(); })) << "the X grab stayed beside the portal's binding";
    session = portal.sessions().back().handle;
    portal.activate(session, "hotkey-1124");
    ASSERT_TRUE(waitRecords(2)) << logText();
    choose(3, 'c');
    EXPECT_EQ(launcher.waitExit(), 0);
}

// A Wayland session whose portal offers no global shortcuts (GNOME 43): the key is grabbed on X
// as before (it hears the key while an X window has the focus), install added a GNOME custom
// shortcut, and the command it runs hands the press to the launcher. Any user may connect to this
// bus, so a caller of another user meets the launcher's own check.
class NoPortalE2eTest : public WaylandE2eTest {
protected:
    NoPortalE2eTest() : WaylandE2eTest({.anyUser = true, .namesRefused = {}}) {}

    // What the desktop would run for Ctrl+F12: the command of install's custom shortcut.
    std::string boundCommand() {
        const std::string entry = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:"
                                  "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/harnolt-" +
                                  host::portal::prefixTag(path("")) + "/";
        const std::string out = path("../gsettings.out");
        std::filesystem::remove(out);
        Process gsettings({"gsettings", "get", entry, "command"}, sessionEnvironment(), out);
        EXPECT_EQ(gsettings.waitExit(), 0);
        std::ifstream in(out);
        std::string text(std::istreambuf_iterator<char>(in), {});
        // A GVariant string: in single quotes, with \' and \\ inside.
        if (text.size() < 3 || text.front() != '\'') return {};
        std::string command;
        for (std::size_t i = 1; i + 1 < text.size() && text[i] != '\''; ++i) command += text[i] == '\\' ? text[++i] : text[i];
        return command;
    }
    // The desktop runs it (by a user other than the launcher's, when asked): its exit status.
    int runBound(const std::string& command, bool asAnotherUser = false) {
        std::vector<std::string> argv{"sh", "-c", command};
        if (asAnotherUser)
            argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        Process desktop(argv, sessionEnvironment(), path("../desktop.log"));
        return desktop.waitExit().value_or(-2);
    }
    std::string desktopLog() {
        std::ifstream in(path("../desktop.log"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The launcher, its icon docked and its hot key offered on the bus.
    Process startOffering() {
        Process launcher = start("harnolt.exe");
        icon = waitOneIcon();
        EXPECT_NE(icon, 0u) << "the icon never docked";
        EXPECT_TRUE(waitFor([&] { return logText().find("key binding of the desktop that runs") != std::string::npos; }))
            << logText();
        return launcher;
    }
};

TEST_F(NoPortalE2eTest, TheHotKeyIsAnXGrabAndTheLogSaysWhatTheUserCanDo) {
    Process launcher = startOffering();
    ASSERT_TRUE(waitFor([&] { return hotKeyHeld(); })) << logText();
    const std::string log = logText();
    EXPECT_NE(log.find("harnolt: this is a Wayland session and "), std::string::npos) << log;
    EXPECT_NE(log.find("a hot key works everywhere only as a key binding of the desktop that runs: harnolt-prefix --prefix " +
                       std::filesystem::canonical(path("")).string() + " hotkey"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("in an X11 session"), std::string::npos) << log;
    pressHotKey();
    EXPECT_TRUE(waitRecords(1));
}

TEST_F(NoPortalE2eTest, TheDesktopsBindingStartsTheBrowserOncePerPressOnlyWhileEnabledAndOnlyForItsUser) {
    Process launcher = startOffering();
    const std::string command = boundCommand();
    ASSERT_NE(command.find(" hotkey"), std::string::npos) << "install bound no command: " << command;

    ASSERT_EQ(runBound(command), 0) << desktopLog() << logText();
    ASSERT_TRUE(waitRecords(1)) << logText();

    // Disable keeps the key registered and ignores its presses: the press reaches the program,
    // which starts nothing.
    choose(3, 'd');
    EXPECT_EQ(runBound(command), 0) << desktopLog();
    choose(1, 'e');
    ASSERT_EQ(runBound(command), 0) << desktopLog();
    ASSERT_TRUE(waitRecords(2));
    EXPECT_EQ(records().size(), 2u) << "one start per press, none while disabled";

    if (geteuid() == 0) {  // root may run the command as another user; anyone else tests the check at its seam only
        // The tool where nobody can run it: the build tree may be closed to that user.
        const std::optional<std::string> tool = runnableByNobody(HARNOLT_PREFIX_TOOL);
        if (!tool) GTEST_SKIP() << "the user nobody cannot run " << HARNOLT_PREFIX_TOOL << ", nor a copy of it anywhere";
        std::string asNobody = command;
        if (const auto at = asNobody.find(HARNOLT_PREFIX_TOOL); at != std::string::npos)
            asNobody.replace(at, std::strlen(HARNOLT_PREFIX_TOOL), *tool);
        EXPECT_EQ(runBound(asNobody, true), 1);
        EXPECT_NE(desktopLog().find("refused the press: only the user who runs harnolt may call it"),
                  std::string::npos)
            << desktopLog();
        ASSERT_EQ(runBound(command), 0);
        ASSERT_TRUE(waitRecords(3));
        EXPECT_EQ(records().size(), 3u) << "another user's press started the browser";
    }
    choose(3, 'c');
    EXPECT_EQ(launcher.waitExit(), 0);
    EXPECT_EQ(runBound(command), 1) << "no launcher runs";
    EXPECT_NE(desktopLog().find("is not running"), std::string::npos) << desktopLog();
}

}  // namespace
}  // namespace e2e
