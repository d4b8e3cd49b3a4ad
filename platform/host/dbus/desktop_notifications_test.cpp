// Desktop notifications against a server of the test's on a private bus: what Notify carries,
// and one notice per cause.
#include "host/dbus/desktop_notifications.h"

#include <gtest/gtest.h>

#include "host/dbus/bus.h"
#include "host/dbus/testing/session_bus.h"

namespace host::dbus {
namespace {

TEST(DesktopNotifications, EachCauseIsToldOnceWithTheProgramsNameSummaryAndBody) {
    testing::SessionBus daemon;
    auto server = Bus::open(daemon.address());
    auto program = Bus::open(daemon.address());
    ASSERT_TRUE(server && program && server->requestName(DesktopNotifications::kName));
    std::vector<std::string> told;  // "app|summary|body" of each Notify
    server->exportObject("/org/freedesktop/Notifications", [&](const Message& call) {
        if (!call.isMethodCall(DesktopNotifications::kName, "Notify")) return false;
        EXPECT_EQ(call.signature(), "susssasa{sv}i");
        Reader r = call.reader();
        const std::string app = r.string();
        r.uint32();
        r.string();
        const std::string summary = r.string();
        told.push_back(app + "|" + summary + "|" + r.string());
        return true;
    });
    DesktopNotifications notices(*program, "harnolt");
    EXPECT_TRUE(notices.tell("hot key", "harnolt: Ctrl+F12 does nothing", "held by another program"));
    EXPECT_FALSE(notices.tell("hot key", "harnolt: Ctrl+F12 does nothing", "held by another program"));
    EXPECT_TRUE(notices.tell("tray", "harnolt: its icon shows nowhere", "no tray"));
    ASSERT_TRUE(testing::serveUntil({server.get(), program.get()}, [&] { return told.size() == 2; }));
    EXPECT_EQ(told, (std::vector<std::string>{"harnolt|harnolt: Ctrl+F12 does nothing|held by another program",
                                              "harnolt|harnolt: its icon shows nowhere|no tray"}));
}

}  // namespace
}  // namespace host::dbus
