// The dbusmenu object on a private bus, its source played by the test: a host's call waits
// until the source gives the items, a fresh copy is answered at once, choices reach the source
// only for items that can be chosen and make the copy stale.
#include "host/dbus/dbus_menu.h"

#include <gtest/gtest.h>

#include "host/dbus/testing/session_bus.h"

namespace host::dbus {
namespace {

using testing::serveUntil;

TEST(DBusMenuLabel, WritesMnemonicsAsDbusmenuMarksThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Disable", "_Disable"}, {"Save &As", "Save _As"}, {"A && B", "A & B"},
        {"snake_case", "snake__case"}, {"plain", "plain"}, {"end&", "end_"},
    };
    for (const auto& [caption, label] : cases) EXPECT_EQ(dbusMenuLabel(caption), label) << caption;
}

class DBusMenuTest : public ::testing::Test {
protected:
    testing::SessionBus daemon;
    std::unique_ptr<Bus> service = Bus::open(daemon.address());
    std::unique_ptr<Bus> host = Bus::open(daemon.address());
    int wanted = 0;
    std::vector<int> chosen;
    DBusMenu menu{*service, "/Menu", {[this] { ++wanted; }, [this](int index) { chosen.push_back(index); }}};
    const std::vector<MenuEntry> items{{"&Disable", true, false}, {"", true, true}, {"&Close", true, false},
                                       {"&Gray", false, false}};

    bool serve(const std::function<bool()>& condition) { return serveUntil({service.get(), host.get()}, condition); }
    // The host listens for LayoutUpdated, then the first items come (and say so): later signals
    // are the ones a test makes.
    void firstItemsHeard() {
        host->subscribe({"", "/Menu", "com.canonical.dbusmenu", "LayoutUpdated", ""},
                        [this](const Message& s) { signals.push_back(s.member()); });
        host->callAndWait(Message::methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
        menu.update(items);
        ASSERT_TRUE(serve([&] { return signals.size() == 1; }));
        signals.clear();
    }
    std::vector<std::string> signals;
    // A host's call, its answer kept when it comes.
    std::shared_ptr<Message> ask(const std::string& member, const std::function<void(Writer&)>& arguments) {
        Message call = Message::methodCall(service->uniqueName(), "/Menu", "com.canonical.dbusmenu", member);
        {
            Writer w = call.writer();
            arguments(w);
        }
        auto answer = std::make_shared<Message>();
        host->call(call, [answer](const Message& reply) { *answer = reply; });
        return answer;
    }
    std::shared_ptr<Message> getLayout() {
        return ask("GetLayout", [](Writer& w) { w.int32(0).int32(-1).strings({}); });
    }
    std::shared_ptr<Message> event(int id) {
        return ask("Event", [id](Writer& w) {
            w.int32(id).string("clicked");
            w.variant("s").string("");
            w.uint32(0);
        });
    }
    // "label/enabled" of each child, "-" for a separator.
    static std::vector<std::string> children(const Message& layout) {
        std::vector<std::string> out;
        Reader r = layout.reader();
        r.uint32();
        Reader root = r.recurse();
        root.int32();
        root.skip();
        Reader list = root.recurse();
        while (!list.atEnd() && !list.failed()) {
            Reader item = list.recurse().recurse();
            item.int32();
            std::map<std::string, std::string> props;
            Reader map = item.recurse();
            while (!map.atEnd() && !map.failed()) {
                Reader entry = map.recurse();
                const std::string key = entry.string();
                Reader value = entry.recurse();
                props[key] = value.type() == DBUS_TYPE_BOOLEAN ? (value.boolean() ? "1" : "0") : value.string();
            }
            out.push_back(props["type"] == "separator" ? "-" : props["label"] + "/" + props["enabled"]);
        }
        return out;
    }
};

TEST_F(DBusMenuTest, ALayoutWaitsForTheProgramsItemsAndAFreshCopyIsAnsweredAtOnce) {
    auto first = getLayout();
    auto second = getLayout();
    // A call of the menu's answered after both: the service has taken both calls (a sender's
    // calls of an object keep their order; libdbus answers Peer.Ping itself, before any of them).
    auto ping = std::make_shared<Message>();
    host->call(Message::methodCall(service->uniqueName(), "/Menu", "org.example.Nothing", "Ping"),
               [ping](const Message& reply) { *ping = reply; });
    ASSERT_TRUE(serve([&] { return bool(*ping); }));
    EXPECT_EQ(wanted, 1) << "the source was not asked once";
    EXPECT_FALSE(*first) << "answered before the items came";
    menu.update(items);
    ASSERT_TRUE(serve([&] { return *first && *second; }));
    EXPECT_EQ(children(*first), (std::vector<std::string>{"_Disable/1", "-", "_Close/1", "_Gray/0"}));
    auto third = getLayout();
    ASSERT_TRUE(serve([&] { return bool(*third); }));
    EXPECT_EQ(wanted, 1) << "a fresh copy needs no new menu";

    // AboutToShow always asks; unchanged items need no new layout.
    auto about = ask("AboutToShow", [](Writer& w) { w.int32(0); });
    ASSERT_TRUE(serve([&] { return wanted == 2; }));
    menu.update(items);
    ASSERT_TRUE(serve([&] { return bool(*about); }));
    EXPECT_FALSE(about->reader().boolean());
}

TEST_F(DBusMenuTest, OnlyItemsThatCanBeChosenReachTheProgramAndAChoiceMakesTheCopyStale) {
    ASSERT_NO_FATAL_FAILURE(firstItemsHeard());
    auto separator = event(2);
    auto gray = event(4);
    auto unknown = event(9);
    ASSERT_TRUE(serve([&] { return *separator && *gray && *unknown; }));
    EXPECT_TRUE(chosen.empty()) << "a separator or a disabled item was chosen";
    EXPECT_EQ(unknown->errorName(), "org.freedesktop.DBus.Error.InvalidArgs");

    auto close = event(3);
    ASSERT_TRUE(serve([&] { return *close && chosen.size() == 1; }));
    EXPECT_FALSE(close->isError());
    EXPECT_EQ(chosen, std::vector<int>{2});
    // Hosts hear of the change once the program has carried the choice out.
    menu.choiceMade();
    ASSERT_TRUE(serve([&] { return !signals.empty(); }));
    auto after = getLayout();
    EXPECT_TRUE(serve([&] { return wanted == 1; })) << "the layout after a choice was not asked afresh";
    menu.update({{"&Enable", true, false}, {"", true, true}, {"&Close", true, false}});
    ASSERT_TRUE(serve([&] { return bool(*after); }));
    EXPECT_EQ(children(*after), (std::vector<std::string>{"_Enable/1", "-", "_Close/1"}));
}

// A real host (xfce4-panel) sends AboutToShow as its menu opens and the choice right after,
// before the program has answered the first: the items read for AboutToShow predate the
// choice and must not be served as fresh afterwards.
TEST_F(DBusMenuTest, ItemsReadBeforeAChoiceIsCarriedOutAreNeverTakenAsFresh) {
    ASSERT_NO_FATAL_FAILURE(firstItemsHeard());
    auto about = ask("AboutToShow", [](Writer& w) { w.int32(0); });
    auto disable = event(1);
    ASSERT_TRUE(serve([&] { return wanted == 1 && *disable && chosen.size() == 1; }));
    menu.update(items);  // the program's menu as it was opened for AboutToShow
    ASSERT_TRUE(serve([&] { return bool(*about); }));

    auto meanwhile = getLayout();
    EXPECT_TRUE(serve([&] { return wanted == 2; })) << "items read before the choice were served as fresh";
    EXPECT_TRUE(signals.empty()) << "hosts were told of a change not yet made";
    menu.choiceMade();
    ASSERT_TRUE(serve([&] { return !signals.empty(); }));
    menu.update({{"&Enable", true, false}, {"", true, true}, {"&Close", true, false}, {"&Gray", false, false}});
    ASSERT_TRUE(serve([&] { return bool(*meanwhile); }));
    EXPECT_EQ(children(*meanwhile), (std::vector<std::string>{"_Enable/1", "-", "_Close/1", "_Gray/0"}));
}

}  // namespace
}  // namespace host::dbus
