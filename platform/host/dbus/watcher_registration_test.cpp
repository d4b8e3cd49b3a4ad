// An item's registration with the watcher: by its object path, again each time the watcher drops
// it while it lives, and no more than the bound allows; and which of a watcher's entries are ours.
#include "host/dbus/watcher_registration.h"

#include <gtest/gtest.h>

#include "host/dbus/testing/session_bus.h"
#include "host/dbus/testing/stand_in_host.h"

namespace host::dbus {
namespace {

using testing::serveUntil;
using testing::SessionBus;
using testing::StandInWatcher;

TEST(WatcherRegistrationNames, AnEntryIsOursByEitherNameAloneOrFollowedByAPath) {
    const std::vector<std::string> ours = {"org.freedesktop.StatusNotifierItem-7-1", ":1.42"};
    const struct {
        const char* entry;
        bool ours;
    } cases[] = {
        {"org.freedesktop.StatusNotifierItem-7-1", true},  // by bus name (every watcher)
        {":1.42", true},                                   // the stand-in's form of a path
        {":1.42/StatusNotifierItem", true},                // KDE's, waybar's
        {":1.42@/StatusNotifierItem", true},               // GNOME's AppIndicator extension
        {":1.421/StatusNotifierItem", false},              // another connection
        {":1.4", false},
        {"org.freedesktop.StatusNotifierItem-7-10", false},  // another item of ours
        {"org.freedesktop.StatusNotifierItem-7-1.x", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(WatcherRegistration::names(c.entry, ours), c.ours) << c.entry;
}

class WatcherRegistrationTest : public ::testing::Test {
protected:
    SessionBus daemon;
    StandInWatcher watcher{daemon.address()};
    std::unique_ptr<Bus> item = Bus::open(daemon.address());
    bool serve(const std::function<bool()>& condition) { return serveUntil({item.get(), &watcher.bus()}, condition); }
    // A round trip from the item's connection through the watcher: whatever the item sent the
    // watcher before has been handled once it is answered.
    bool roundTrip() {
        bool answered = false;
        item->call(Message::methodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                       "org.freedesktop.DBus.Peer", "Ping"),
                   [&](const Message&) { answered = true; });
        return serve([&] { return answered; });
    }
};

TEST_F(WatcherRegistrationTest, TheItemRegistersByPathAndAgainEachTimeTheWatcherDropsItUpToTheBound) {
    ASSERT_TRUE(item->requestName("org.freedesktop.StatusNotifierItem-7-1"));
    WatcherRegistration registration(*item, "org.freedesktop.StatusNotifierItem-7-1", "/StatusNotifierItem");
    registration.start();
    ASSERT_TRUE(serve([&] { return registration.registered(); }));
    ASSERT_EQ(watcher.items(), std::vector<std::string>{item->uniqueName()}) << "not registered by its path";

    for (int again = 1; again <= WatcherRegistration::kAgainAtMost; ++again) {
        watcher.drop(item->uniqueName());
        ASSERT_TRUE(serve([&] { return watcher.registrations() == 1 + again && registration.registered(); }))
            << "not registered again after drop " << again;
        EXPECT_EQ(registration.registeredAgain(), again);
    }
    // One drop more within the minute: the item stays unregistered.
    watcher.drop(item->uniqueName());
    ASSERT_TRUE(serve([&] { return !registration.registered(); }));
    ASSERT_TRUE(roundTrip());
    EXPECT_EQ(watcher.registrations(), 1 + WatcherRegistration::kAgainAtMost);
    EXPECT_TRUE(watcher.items().empty());
}

TEST_F(WatcherRegistrationTest, AnotherItemDroppedLeavesOursAsItIs) {
    std::unique_ptr<Bus> other = Bus::open(daemon.address());
    WatcherRegistration ours(*item, "org.freedesktop.StatusNotifierItem-7-1", "/StatusNotifierItem");
    auto theirs = std::make_unique<WatcherRegistration>(*other, "org.freedesktop.StatusNotifierItem-8-1",
                                                        "/StatusNotifierItem");
    ours.start();
    theirs->start();
    ASSERT_TRUE(serveUntil({item.get(), other.get(), &watcher.bus()},
                           [&] { return ours.registered() && theirs->registered(); }));
    theirs.reset();
    other.reset();  // its name goes: the watcher drops it and says so
    ASSERT_TRUE(serve([&] { return watcher.items().size() == 1; }));
    ASSERT_TRUE(roundTrip());
    ASSERT_TRUE(roundTrip());  // the list ours read on the signal has been answered
    EXPECT_EQ(watcher.registrations(), 2);
    EXPECT_EQ(ours.registeredAgain(), 0);
    EXPECT_TRUE(ours.registered());
}

}  // namespace
}  // namespace host::dbus
