// What the tray icon's objects take from any client of the bus: every method called with every
// signature it does not take is answered InvalidArgs and reaches nothing; answers stay within
// what exists and what a bus carries; a watcher answering nonsense is ignored. Throughout, the
// item's connection stays (the bus drops a connection that sends it a message it cannot carry,
// and libdbus ends a process that reads an argument it has not got).
#include <gtest/gtest.h>

#include "host/dbus/protocol_names.h"
#include "host/dbus/status_notifier_item.h"
#include "host/dbus/testing/session_bus.h"
#include "host/dbus/testing/wrong_arguments.h"

namespace host::dbus {
namespace {

using testing::serveUntil;

constexpr const char* kMenuPath = "/StatusNotifierItem/Menu";
constexpr const char* kMenu = "com.canonical.dbusmenu";

class ExportedMethodsTest : public ::testing::Test {
protected:
    ExportedMethodsTest() {
        item = std::make_unique<StatusNotifierItem>(
            Bus::open(daemon.address()), 1, StatusNotifierItem::Look{"harnolt", "Harnolt", "Harnolt", {}},
            [this](int, Point) { ++clicks; },
            DBusMenu::Source{[this] { item->menu().update(entries); }, [this](int index) { chosen.push_back(index); }});
        item->menu().update(entries);
    }
    bool serve(const std::function<bool()>& condition) { return serveUntil({&item->bus(), host.get()}, condition); }
    Message callOf(const char* path, const char* interface, const char* member) const {
        return Message::methodCall(item->bus().uniqueName(), path, interface, member);
    }
    // Sends the call; its answer is kept when it comes.
    std::shared_ptr<Message> ask(Message call) {
        auto answer = std::make_shared<Message>();
        host->call(std::move(call), [answer](const Message& reply) { *answer = reply; });
        return answer;
    }
    // The item still answers as it should: its connection stands.
    void stillAnswers() {
        EXPECT_TRUE(item->bus().connected()) << "the bus dropped the item's connection";
        Message layout = callOf(kMenuPath, kMenu, "GetLayout");
        layout.writer().int32(0).int32(-1).strings({});
        auto answer = ask(layout);
        ASSERT_TRUE(serve([&] { return bool(*answer); }));
        EXPECT_FALSE(answer->isError()) << answer->errorName();
    }
    // The menu's id 1, count times, as one array.
    static void appendIds(Writer& w, int count) {
        Writer ids = w.array("i");
        for (int i = 0; i < count; ++i) ids.int32(1);
    }

    testing::SessionBus daemon;
    std::unique_ptr<Bus> host = Bus::open(daemon.address());
    std::vector<MenuEntry> entries{{"&Disable", true, false}, {"", true, true}, {"&Close", true, false}};
    int clicks = 0;
    std::vector<int> chosen;
    std::unique_ptr<StatusNotifierItem> item;
};

TEST_F(ExportedMethodsTest, EveryMethodAnswersInvalidArgsToEverySignatureItDoesNotTake) {
    const std::vector<testing::WrongCall> calls =
        testing::callWithEveryWrongSignature(*host, item->bus().uniqueName(), testing::trayIconMethods());
    ASSERT_TRUE(serve([&] { return testing::allAnswered(calls); })) << "some calls were never answered";
    const std::vector<std::string> wrong = testing::notInvalidArgs(calls);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << calls.size() << ", the first: " << wrong.front();
    EXPECT_EQ(clicks, 0) << "a call with wrong arguments clicked the icon";
    EXPECT_TRUE(chosen.empty()) << "a call with wrong arguments chose a menu item";
    stillAnswers();
}

// A million copies of one id made an answer larger than the bus carries: each id is answered
// once, ids that are not there not at all.
TEST_F(ExportedMethodsTest, GroupPropertiesAnswerEachItemThatIsThereOnce) {
    Message call = callOf(kMenuPath, kMenu, "GetGroupProperties");
    {
        Writer w = call.writer();
        Writer ids = w.array("i");
        for (int id : {3, 1, 3, 99, -1, 0}) ids.int32(id);
        for (int i = 0; i < 1'000'000; ++i) ids.int32(1);
        ids.close();
        w.strings({});
    }
    auto answer = ask(call);
    ASSERT_TRUE(serve([&] { return bool(*answer) || !item->bus().connected(); }));
    ASSERT_FALSE(answer->isError()) << answer->errorName();
    std::vector<int> ids;
    Reader list = answer->reader().recurse();
    while (!list.failed() && !list.atEnd()) ids.push_back(list.recurse().int32());
    EXPECT_EQ(ids, (std::vector<int>{3, 1, 0}));

    // Properties: only those items have, each once; none of them, none at all.
    const auto propertiesOfOne = [&](const std::vector<std::string>& names) {
        Message ask1 = callOf(kMenuPath, kMenu, "GetGroupProperties");
        {
            Writer w = ask1.writer();
            w.array("i").int32(1);
            w.strings(names);
        }
        auto reply = ask(ask1);
        EXPECT_TRUE(serve([&] { return bool(*reply); }));
        std::vector<std::string> keys;
        Reader map = reply->reader().recurse().recurse();
        map.int32();
        Reader entries = map.recurse();
        while (!entries.failed() && !entries.atEnd()) keys.push_back(entries.recurse().string());
        return keys;
    };
    std::vector<std::string> names(100'000, "label");
    names.insert(names.end(), 100'000, "no-such-property");
    EXPECT_EQ(propertiesOfOne(names), std::vector<std::string>{"label"});
    EXPECT_EQ(propertiesOfOne({"no-such-property"}), std::vector<std::string>{});
    stillAnswers();
}

TEST_F(ExportedMethodsTest, ManyClicksOfOneItemInOneEventGroupAreOneChoice) {
    Message call = callOf(kMenuPath, kMenu, "EventGroup");
    {
        Writer w = call.writer();
        Writer events = w.array("(isvu)");
        for (int i = 0; i < 10'000; ++i) {
            Writer event = events.structure();
            event.int32(1).string("clicked");
            event.variant("s").string("");
            event.uint32(0);
        }
    }
    auto answer = ask(call);
    ASSERT_TRUE(serve([&] { return bool(*answer); }));
    EXPECT_FALSE(answer->isError()) << answer->errorName();
    EXPECT_EQ(chosen, std::vector<int>{0});
}

// An answer larger than a bus carries is an error instead, and the connection stays.
TEST_F(ExportedMethodsTest, AnAnswerTooLargeForTheBusIsRefusedAndTheConnectionStays) {
    item->menu().update({{std::string(Bus::kMessageLimitBytes + 1, 'a'), true, false}});
    Message call = callOf(kMenuPath, kMenu, "GetLayout");
    call.writer().int32(0).int32(-1).strings({});
    auto answer = ask(call);
    ASSERT_TRUE(serve([&] { return bool(*answer) || !item->bus().connected(); }));
    EXPECT_EQ(answer->errorName(), DBUS_ERROR_LIMITS_EXCEEDED);
    item->menu().update(entries);
    stillAnswers();
}

// A watcher of the wrong kind: its answer to the registration and its signals have any types.
TEST_F(ExportedMethodsTest, AWatcherAnsweringWithWrongTypesIsIgnored) {
    std::unique_ptr<Bus> watcher = Bus::open(daemon.address());
    ASSERT_TRUE(watcher->requestName(names::kWatcher));
    const std::vector<std::string> answers = testing::wrongSignatures("");
    std::size_t asked = 0;
    watcher->exportObject("/StatusNotifierWatcher", [&](const Message& call) {
        Message reply = call.methodReturn();
        testing::appendValues(reply, answers[asked++ % answers.size()]);
        watcher->send(reply);
        return true;
    });
    for (std::size_t i = 0; i < answers.size(); ++i) {
        item->registerWithWatcher();
        for (const char* member : {"StatusNotifierHostRegistered", "StatusNotifierItemRegistered", "NameOwnerChanged"}) {
            Message signal = Message::signal("/StatusNotifierWatcher", names::kWatcher, member);
            testing::appendValues(signal, answers[i]);
            dbus_message_set_destination(signal.get(), item->bus().uniqueName().c_str());
            watcher->send(signal);
        }
    }
    ASSERT_TRUE(serveUntil({&item->bus(), host.get(), watcher.get()}, [&] { return asked == answers.size(); }));
    stillAnswers();
}

}  // namespace
}  // namespace host::dbus
