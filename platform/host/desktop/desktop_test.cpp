// The desktop's routes over the memory display, on a private session bus with a stand-in watcher
// and host: every deadline of the routes is on the display's clock, so the virtual clock reaches
// it. The stand-in host's calls wait for their answers on a thread of the test while the desktop
// is served here, as the program's loop would serve it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>

#include "host/dbus/testing/session_bus.h"
#include "host/dbus/testing/stand_in_host.h"
#include "host/desktop/desktop.h"
#include "host/memory/memory_display.h"
#include "host/portal/hot_key_service.h"
#include "host/portal/testing/answering_portal.h"
#include "host/portal/hot_key_service_name.h"

namespace host::desktop {
namespace {

using dbus::testing::SessionBus;
using dbus::testing::SessionBusAddress;
using dbus::testing::StandInHost;
using dbus::testing::StandInWatcher;

class DesktopOnMemory : public ::testing::Test {
protected:
    // The desktop looked at (without moving the clock) and the stand-ins served, until the condition.
    bool serveUntil(const std::function<bool()>& condition, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            while (auto event = desktop.nextInput(desktop.now())) seen.push_back(*event);
            std::vector<dbus::Bus*> buses{&host.bus()};
            if (watcher) buses.push_back(&watcher->bus());
            dbus::testing::serveUntil(buses, condition, 10);
        }
        return true;
    }
    std::string itemOnTheWatcher() {
        EXPECT_TRUE(desktop.addTrayIcon(1, 7, TrayIcon{{}, "Tip"}));
        EXPECT_TRUE(serveUntil([&] { return !watcher->items().empty(); }));
        return watcher->items().empty() ? std::string() : watcher->items().front();
    }

    SessionBus daemon;
    SessionBusAddress address{daemon.address()};
    std::optional<StandInWatcher> watcher{std::in_place, daemon.address()};
    StandInHost host{daemon.address()};
    MemoryDisplay display;
    EventLoop loop;
    Desktop desktop{display, loop, "harnolt"};
    std::vector<InputEvent> seen;
};

// A host asks for the menu; the desktop right-clicks the icon for it, and the program (here none)
// never opens a menu. Three seconds later on the display's clock, and not before, the host is
// answered with what is known, so its call never waits for ever.
TEST_F(DesktopOnMemory, AHostWhoseProgramNeverOpensItsMenuIsAnsweredThreeSecondsLaterOnTheDisplaysClock) {
    const std::string item = itemOnTheWatcher();
    ASSERT_FALSE(item.empty());
    EXPECT_TRUE(display.trayIcons().empty()) << "an XEmbed icon beside the item";
    std::atomic<bool> done = false;
    auto answer = std::async(std::launch::async, [&] {
        auto shown = host.aboutToShow(item);
        done = true;
        return shown;
    });
    ASSERT_TRUE(serveUntil([&] { return seen.size() >= 2; })) << "the right click the desktop makes for the host";
    EXPECT_EQ(seen[0].kind(), InputEvent::Kind::ButtonDown);
    EXPECT_TRUE(seen[0].onTrayIcon());
    EXPECT_EQ(seen[0].button(), 3);
    const Millis asked = display.now();

    EXPECT_FALSE(desktop.nextInput(asked + 2999));
    EXPECT_EQ(display.now(), asked + 2999);
    serveUntil([] { return false; }, 200);
    EXPECT_FALSE(done) << "answered before the program's three seconds were up";

    // A wait far beyond ends at the menu's deadline, where the host is answered.
    EXPECT_FALSE(desktop.nextInput(asked + 60000));
    EXPECT_EQ(display.now(), asked + 3000);
    ASSERT_TRUE(serveUntil([&] { return done.load(); }));
    EXPECT_TRUE(answer.get().has_value()) << "the host's call was answered, not failed";
}

// The choice of route is the desktop's, whatever the display: on the memory display too the icon
// docks in its tray while no watcher is there, becomes an item when one comes, and docks again
// when it goes, never shown both ways.
TEST_F(DesktopOnMemory, TheIconMovesBetweenTheDisplaysTrayAndAnItemAsTheWatcherComesAndGoes) {
    watcher.reset();
    ASSERT_TRUE(desktop.addTrayIcon(1, 7, TrayIcon{{}, "Tip"}));
    EXPECT_EQ(display.trayIcons().size(), 1u);
    EXPECT_EQ(desktop.statusNotifierItemOf(1, 7), "");

    watcher.emplace(daemon.address());
    ASSERT_TRUE(serveUntil([&] { return !watcher->items().empty(); }));
    EXPECT_EQ(host.bus().nameOwner(desktop.statusNotifierItemOf(1, 7)), watcher->items().front());
    EXPECT_TRUE(display.trayIcons().empty()) << "the icon stayed in the display's tray beside the item";

    ASSERT_TRUE(desktop.modifyTrayIcon(1, 7, TrayIcon{{}, "New tip"}));
    EXPECT_TRUE(display.trayIcons().empty()) << "a new look went to the display's tray";

    watcher.reset();
    ASSERT_TRUE(serveUntil([&] { return desktop.statusNotifierItemOf(1, 7).empty(); }));
    ASSERT_EQ(display.trayIcons().size(), 1u);
    EXPECT_EQ(display.trayIcons().front().icon.tip, "New tip");
}

// The hot key routes of a Wayland session, over the memory display.
class DesktopInAWaylandSession : public DesktopOnMemory {
protected:
    DesktopInAWaylandSession() {
        unsetenv("WAYLAND_DISPLAY");
        setenv("XDG_SESSION_TYPE", "wayland", 1);
    }
    ~DesktopInAWaylandSession() override { unsetenv("XDG_SESSION_TYPE"); }
    portal::PressOutcome press(unsigned modifiers, unsigned vk) {
        auto caller = std::async(std::launch::async, [&] {
            auto bus = dbus::Bus::open(daemon.address());
            return bus ? portal::pressHotKey(*bus, name, modifiers, vk) : portal::PressOutcome::Failed;
        });
        serveUntil([&] { return caller.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return caller.get();
    }
    const std::string name = portal::hotKeyServiceName("/home/someone/.local/share/harnolt");
};

// A desktop with no GlobalShortcuts portal: the key is the display's grab and is offered on the
// session bus too, where the desktop's own key binding presses it; a key let go is nobody's.
TEST_F(DesktopInAWaylandSession, TheDesktopsKeyBindingPressesTheGrabbedKeyOverTheBusUntilItIsLetGo) {
    constexpr unsigned kF12 = 0x7B;
    desktop.offerHotKeyService(name, "harnolt-prefix hotkey");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(desktop.grabHotKey({1, 5, ModControl, kF12}));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("harnolt-prefix hotkey"), std::string::npos)
        << "the log names the command a key binding runs";
    EXPECT_TRUE(display.hotKeyGrabbed(ModControl, kF12)) << "the display's grab stays beside the bus";

    EXPECT_EQ(press(ModControl, kF12), portal::PressOutcome::Delivered);
    ASSERT_TRUE(serveUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.back().kind(), InputEvent::Kind::HotKey);
    EXPECT_EQ(seen.back().hotKey(), (HotKey{1, 5, ModControl, kF12}));

    seen.clear();
    EXPECT_EQ(press(ModShift, kF12), portal::PressOutcome::NotRegistered);
    desktop.releaseHotKey(1, 5);
    EXPECT_EQ(press(ModControl, kF12), portal::PressOutcome::NotRegistered);
    EXPECT_TRUE(seen.empty()) << "a key the program let go was pressed";
}

// A portal that answers after the program stopped waiting for it: meanwhile the key is the
// display's grab, and once the portal has bound it the grab goes, so a press is never heard twice.
TEST_F(DesktopInAWaylandSession, AKeyThePortalBindsLateIsTheDisplaysGrabUntilThenAndThePortalsAlone) {
    constexpr unsigned kF12 = 0x7B;
    portal::testing::AnsweringPortal portal{daemon.address()};
    std::mutex mutex;
    std::string unanswered;
    portal.answerWith([&](const std::string& request, const std::string&) {
        std::lock_guard lock(mutex);
        unanswered = request;
        return portal::testing::AnsweringPortal::response(request + "/elsewhere");  // not the answer awaited
    });
    ASSERT_TRUE(desktop.grabHotKey({1, 1124, ModControl, kF12}));
    EXPECT_TRUE(display.hotKeyGrabbed(ModControl, kF12)) << "the display's grab while the portal owes its answer";

    portal.run([&](dbus::Bus& bus) {
        std::lock_guard lock(mutex);
        bus.send(portal::testing::AnsweringPortal::granted(unanswered, "CreateSession"));
    });
    EXPECT_TRUE(serveUntil([&] { return !display.hotKeyGrabbed(ModControl, kF12); }))
        << "the display kept its grab beside the portal's binding";
}

}  // namespace
}  // namespace host::desktop
