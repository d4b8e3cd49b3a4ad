// The D-Bus core on a private bus: calls and answers, late answers and timeouts, signals and
// name owners, all served through the wait a display runs; and an idle connection arms nothing.
#include "host/dbus/bus.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/dbus/testing/session_bus.h"

namespace host::dbus {
namespace {

using testing::serveUntil;
using testing::SessionBus;

constexpr const char* kInterface = "org.example.Echo";

class BusTest : public ::testing::Test {
protected:
    // Declared before the two connections because they take its address while being constructed.
    // Members are destroyed in reverse, so both connections close before the daemon goes.
    SessionBus daemon;
    std::unique_ptr<Bus> service = Bus::open(daemon.address());
    std::unique_ptr<Bus> client = Bus::open(daemon.address());

    // An object that answers Echo(s) at once, Later(s) when told, and keeps Never(s) unanswered.
    std::vector<Message> held;
    // The handler returns true once a call is taken, even if no reply has been sent yet. False
    // leaves the call unhandled, and its caller then gets the UnknownMethod error the first test
    // expects.
    void exportEcho() {
        service->exportObject("/echo", [this](const Message& call) {
            if (call.isMethodCall(kInterface, "Echo")) {
                Message reply = call.methodReturn();
                reply.writer().string("echo: " + call.reader().string());
                service->send(reply);
                return true;
            }
            if (call.isMethodCall(kInterface, "Later") || call.isMethodCall(kInterface, "Never")) {
                // A copied Message shares the underlying libdbus message and holds a reference to
                // it, so the call can still be answered after the handler has returned.
                held.push_back(call);
                return true;
            }
            return false;
        });
    }
    Message echoCall(const char* member, const std::string& text) {
        Message call = Message::methodCall(service->uniqueName(), "/echo", kInterface, member);
        call.writer().string(text);
        return call;
    }
};

TEST_F(BusTest, ACallIsAnsweredNowOrLaterThroughTheWaitAndAnUnknownMethodIsAnError) {
    ASSERT_TRUE(service && client);
    exportEcho();
    std::vector<std::string> answers;
    // Folds a reply into one string, so a test can compare answers and errors in the order they
    // arrived.
    const auto note = [&](const Message& reply) {
        answers.push_back(reply.isError() ? "error " + reply.errorName() : reply.reader().string());
    };
    client->call(echoCall("Echo", "hello"), note);
    client->call(echoCall("Later", "x"), note);
    client->call(echoCall("Nothing", "x"), note);
    // Three calls are out but two answers are expected: Echo's text and the error for Nothing.
    // Waiting for held as well makes held[0] valid below, since Later is kept without a reply.
    ASSERT_TRUE(serveUntil({service.get(), client.get()}, [&] { return answers.size() == 2 && held.size() == 1; }));
    // The order is fixed because the service takes one sender's calls in the order they were sent,
    // and Later adds no answer between the two.
    EXPECT_EQ(answers[0], "echo: hello");
    EXPECT_EQ(answers[1], "error org.freedesktop.DBus.Error.UnknownMethod");

    // The call kept by the service is answered when it chooses.
    Message late = held[0].methodReturn();
    late.writer().string("late");
    service->send(late);
    ASSERT_TRUE(serveUntil({service.get(), client.get()}, [&] { return answers.size() == 3; }));
    EXPECT_EQ(answers[2], "late");
}

TEST_F(BusTest, AnUnansweredCallArmsATimeoutThatEndsItWithAnErrorAndAnIdleBusArmsNothing) {
    ASSERT_TRUE(service && client);
    exportEcho();
    std::vector<pollfd> fds;
    std::optional<Millis> deadline;
    client->prepareWait(fds, deadline);
    EXPECT_FALSE(deadline) << "an idle connection must not wake its program";
    EXPECT_FALSE(fds.empty()) << "the connection's socket is watched";

    std::string answer;
    client->call(echoCall("Never", "x"), [&](const Message& reply) { answer = reply.errorName(); }, 300);
    fds.clear();
    client->prepareWait(fds, deadline);
    ASSERT_TRUE(deadline) << "a call waiting for its answer has a timeout";
    // An upper bound is enough. The clock is read after the call was made, so a deadline of call
    // time plus 300 cannot be later than this sum.
    EXPECT_LE(*deadline, monotonicMillis() + 300);
    ASSERT_TRUE(serveUntil({service.get(), client.get()}, [&] { return !answer.empty(); }));
    // The service holds the call and sends nothing, so this error is made on the client's side
    // when the timeout runs out.
    EXPECT_EQ(answer, "org.freedesktop.DBus.Error.NoReply");

    fds.clear();
    // The optional still holds the call's deadline from the earlier wait and has to be emptied, or
    // the last check could see the old value.
    deadline.reset();
    client->dispatch();
    client->prepareWait(fds, deadline);
    EXPECT_FALSE(deadline) << "the timeout goes with the call";
}

TEST_F(BusTest, SignalsReachTheHandlersWhoseFieldsTheyMatchAndNameOwnersAreFollowed) {
    ASSERT_TRUE(service && client);
    std::vector<std::string> seen;
    // An empty field matches anything. This handler is bound to the path "/a" with any first
    // argument, while the next one takes any path but needs "only-this" as the first argument.
    const int wanted = client->subscribe({"", "/a", kInterface, "Changed", ""},
                                         [&](const Message& s) { seen.push_back("wanted " + s.reader().string()); });
    client->subscribe({"", "", kInterface, "Changed", "only-this"},
                      [&](const Message& s) { seen.push_back("arg0 " + s.reader().string()); });
    std::vector<std::string> owners;
    client->watchName("org.example.Named", [&](const std::string& owner) { owners.push_back(owner); });
    // The daemon works through a connection's messages in order, so once this call is answered,
    // the requests sent before it have been processed and the signals below cannot outrun them.
    client->callAndWait(Message::methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "GetId"));  // the match rules are in place

    // Each signal fits one handler: "/a" carries "one", which fails the argument match, and "/b"
    // carries "only-this" but fails the path match.
    for (const char* path : {"/a", "/b"}) {
        Message s = Message::signal(path, kInterface, "Changed");
        // Wrapping one side in std::string compares the characters, where two const char* would
        // compare addresses.
        s.writer().string(path == std::string("/a") ? "one" : "only-this");
        service->send(s);
    }
    ASSERT_TRUE(service->requestName("org.example.Named"));
    EXPECT_TRUE(client->nameHasOwner("org.example.Named"));
    service->releaseName("org.example.Named");
    ASSERT_TRUE(serveUntil({service.get(), client.get()}, [&] { return seen.size() == 2 && owners.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"wanted one", "arg0 only-this"}));
    // Taking the name reports the service's unique name, and giving it up reports an empty owner.
    EXPECT_EQ(owners, (std::vector<std::string>{service->uniqueName(), ""}));

    client->unsubscribe(wanted);
    // This signal would have matched the removed handler. The one sent after it acts as a marker:
    // signals from one sender arrive in order, so when the marker is heard, "two" has already been
    // passed over.
    Message again = Message::signal("/a", kInterface, "Changed");
    again.writer().string("two");
    service->send(again);
    Message last = Message::signal("/b", kInterface, "Changed");
    last.writer().string("only-this");
    service->send(last);
    ASSERT_TRUE(serveUntil({service.get(), client.get()}, [&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.back(), "arg0 only-this") << "an unsubscribed handler hears nothing more";
}

TEST_F(BusTest, TheDaemonGoingAwayBreaksTheConnectionAndNoSessionBusIsNoBus) {
    ASSERT_TRUE(client);
    daemon.stop();
    ASSERT_TRUE(serveUntil({client.get()}, [&] { return !client->connected(); }));
    std::string answer;
    client->call(Message::methodCall("org.freedesktop.DBus", "/", "org.freedesktop.DBus", "GetId"),
                 [&](const Message& reply) { answer = reply.errorName(); });
    // Checked without serving the connection first: on a broken connection the callback runs
    // before call() returns.
    EXPECT_EQ(answer, "org.freedesktop.DBus.Error.Disconnected");

    testing::SessionBusAddress none("");
    std::string why;
    EXPECT_EQ(Bus::session(&why), nullptr);
    EXPECT_NE(why.find("DBUS_SESSION_BUS_ADDRESS"), std::string::npos);
}

TEST(ValidUtf8, KeepsUtf8AndReplacesEveryOtherByte) {
    // A rejected byte gives one U+FFFD (EF BF BD), so a two-byte fragment gives two. The NUL case
    // passes its length, as a plain literal would end at the NUL, and its expected text is split
    // so that "b" is not read as part of the hex escape.
    const struct {
        std::string in, out;
    } cases[] = {
        {"&Close", "&Close"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"caf\xE9", "caf\xEF\xBF\xBD"},                        // Latin-1 é alone
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // cut short
        {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(validUtf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace host::dbus
