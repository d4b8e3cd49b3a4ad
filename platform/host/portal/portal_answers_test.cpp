// A portal that answers with the wrong types (a broken or hostile owner of the portal's name):
// every Response, Activated signal and answer of another shape is a refusal or nothing, at start
// and after the portal restarts, and the client goes on. A portal of our own stands in, on a
// thread of its own (the client waits for its answers in the test's thread).
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <thread>

#include "host/dbus/testing/session_bus.h"
#include "host/dbus/testing/wrong_arguments.h"
#include "host/portal/global_shortcuts.h"

namespace host::portal {
namespace {

using dbus::testing::serveUntil;

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
const HotKey kCtrlF12{7, 1124, ModControl, 0x7B};

// Writes a Response's body (or anything else) for a request of this method.
using Body = std::function<void(dbus::Message& response, const std::string& member)>;

// The body of a Response that binds the key as asked.
void granted(dbus::Message& response, const std::string&) {
    dbus::Writer w = response.writer();
    w.uint32(0);
    dbus::Writer results = w.array("{sv}");
    {
        dbus::Writer entry = results.dictEntry();
        entry.string("session_handle");
        entry.variant("o").objectPath("/org/freedesktop/portal/desktop/session/x/harnolt_hotkey_1124");
    }
    dbus::Writer entry = results.dictEntry();
    entry.string("shortcuts");
    dbus::Writer value = entry.variant("a(sa{sv})");
    dbus::Writer list = value.array("(sa{sv})");
    dbus::Writer shortcut = list.structure();
    shortcut.string("hotkey-1124");
    shortcut.array("{sv}");
}

class WrongPortal {
public:
    explicit WrongPortal(const std::string& address) : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        std::promise<bool> ready;
        std::future<bool> named = ready.get_future();
        thread_ = std::thread([this, address, &ready] {
            bus_ = dbus::Bus::open(address);
            const bool ok = bus_ && bus_->requestName(kPortal);
            if (ok) bus_->exportObject(kPortalPath, [this](const dbus::Message& call) { return handle(call); });
            ready.set_value(ok);
            while (ok && !stop_) serveUntil({bus_.get()}, [this] { return runPending(); }, 60000, {wake_});
            bus_.reset();
        });
        if (!named.get()) {
            thread_.join();
            throw std::runtime_error("the stand-in portal cannot take the portal's name");
        }
    }
    ~WrongPortal() {
        run([this](dbus::Bus&) { stop_ = true; });
        thread_.join();
        close(wake_);
    }
    void answerWith(Body body) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
    }
    // Runs on the portal's thread, from its wait.
    void run(std::function<void(dbus::Bus&)> command) {
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(std::move(command));
        }
        const std::uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
    }
    // The name goes and comes back, as when the portal restarts.
    void restart() {
        run([](dbus::Bus& bus) {
            bus.releaseName(kPortal);
            bus.requestName(kPortal);
        });
    }

private:
    // The commands given meanwhile; whether the portal is to stop.
    bool runPending() {
        std::uint64_t count;
        (void)!read(wake_, &count, sizeof count);
        std::vector<std::function<void(dbus::Bus&)>> commands;
        {
            std::lock_guard lock(mutex_);
            commands.swap(commands_);
        }
        for (auto& command : commands) command(*bus_);
        return stop_;
    }
    // The request's path, from the handle_token of the options (the last argument).
    static std::string requestPathOf(const dbus::Message& call) {
        dbus::Reader r = call.reader();
        std::string token;
        while (!r.failed() && !r.atEnd()) {
            if (r.type() != DBUS_TYPE_ARRAY) {
                r.skip();
                continue;
            }
            dbus::Reader options = r.recurse();
            while (!options.failed() && !options.atEnd()) {
                dbus::Reader entry = options.recurse();
                if (entry.string() == "handle_token") token = entry.recurse().string();
            }
        }
        std::string sender = call.sender().substr(1);
        std::replace(sender.begin(), sender.end(), '.', '_');
        return std::string(kPortalPath) + "/request/" + sender + "/" + token;
    }
    bool handle(const dbus::Message& call) {
        if (call.isMethodCall("org.freedesktop.DBus.Properties", "Get")) {
            dbus::Message reply = call.methodReturn();
            reply.writer().variant("u").uint32(1);
            bus_->send(reply);
            return true;
        }
        if (call.interface() != kShortcuts) return false;
        const std::string path = requestPathOf(call);
        dbus::Message reply = call.methodReturn();
        reply.writer().objectPath(path);
        bus_->send(reply);
        dbus::Message response = dbus::Message::signal(path, "org.freedesktop.portal.Request", "Response");
        Body body;
        {
            std::lock_guard lock(mutex_);
            body = body_;
        }
        body(response, call.member());
        bus_->send(response);
        return true;
    }

    int wake_;
    std::thread thread_;
    std::unique_ptr<dbus::Bus> bus_;
    std::mutex mutex_;
    Body body_ = granted;
    std::vector<std::function<void(dbus::Bus&)>> commands_;
    bool stop_ = false;  // only the portal's thread touches it
};

// A granted Response whose one result has a value of this type.
void resultOfType(dbus::Message& response, const char* key, const char* type) {
    DBusMessageIter args, results, entry, value;
    dbus_message_iter_init_append(response.get(), &args);
    const dbus_uint32_t code = 0;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, type, &value);
    dbus::testing::appendValues(&value, type);
    dbus_message_iter_close_container(&entry, &value);
    dbus_message_iter_close_container(&results, &entry);
    dbus_message_iter_close_container(&args, &results);
}

// Responses of every other shape than (ua{sv}), and of that shape with results of other types.
std::vector<std::pair<std::string, Body>> wrongResponses() {
    std::vector<std::pair<std::string, Body>> bodies;
    for (const std::string& signature : dbus::testing::wrongSignatures("ua{sv}"))
        bodies.push_back({"(" + signature + ")", [signature](dbus::Message& m, const std::string&) {
                              dbus::testing::appendValues(m, signature);
                          }});
    for (const char* key : {"session_handle", "shortcuts"})
        for (const char* type : {"s", "u", "as", "a{sv}", "(i)", "a(i)", "a(sa{ss})", "v"})
            bodies.push_back({std::string(key) + " of type " + type, [key, type](dbus::Message& m, const std::string&) {
                                  resultOfType(m, key, type);
                              }});
    return bodies;
}

class PortalAnswersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        shortcuts = GlobalShortcuts::open(*client, "harnolt", [this](const HotKey& key) { presses.push_back(key); }, &why);
        ASSERT_TRUE(shortcuts) << why;
    }
    dbus::testing::SessionBus bus;
    WrongPortal portal{bus.address()};
    std::unique_ptr<dbus::Bus> client = dbus::Bus::open(bus.address());
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::vector<HotKey> presses;
};

TEST_F(PortalAnswersTest, AResponseOfWrongTypesRefusesTheKey) {
    for (const auto& [what, body] : wrongResponses()) {
        SCOPED_TRACE(what);
        portal.answerWith(body);
        std::string why;
        EXPECT_FALSE(shortcuts->bind(kCtrlF12, &why));
        EXPECT_FALSE(why.empty());
    }
    portal.answerWith(granted);
    std::string why;
    EXPECT_TRUE(shortcuts->bind(kCtrlF12, &why)) << why;
    EXPECT_TRUE(client->connected());
}

TEST_F(PortalAnswersTest, ActivatedOfWrongTypesPressesNothing) {
    ASSERT_TRUE(shortcuts->bind(kCtrlF12));
    std::vector<std::string> signatures = dbus::testing::wrongSignatures("osta{sv}");
    signatures.push_back("");
    portal.run([signatures](dbus::Bus& bus) {
        for (const std::string& signature : signatures) {
            dbus::Message signal = dbus::Message::signal(kPortalPath, kShortcuts, "Activated");
            dbus::testing::appendValues(signal, signature);
            bus.send(signal);
        }
        // Then a press of the key: the wrong ones came before it.
        dbus::Message press = dbus::Message::signal(kPortalPath, kShortcuts, "Activated");
        press.writer().objectPath("/org/freedesktop/portal/desktop/session/x/harnolt_hotkey_1124").string("hotkey-1124");
        bus.send(press);
    });
    ASSERT_TRUE(serveUntil({client.get()}, [&] { return !presses.empty(); }));
    EXPECT_EQ(presses, std::vector<HotKey>{kCtrlF12});
}

// After a restart the client binds every key again from its wait: the new portal's answers of
// wrong types lose the key (and say so), and nothing else.
TEST_F(PortalAnswersTest, AfterARestartAResponseOfWrongTypesLosesTheKeyAndNothingElse) {
    ASSERT_TRUE(shortcuts->bind(kCtrlF12));
    for (const auto& [what, body] : wrongResponses()) {
        SCOPED_TRACE(what);
        portal.answerWith(body);
        portal.restart();
        // The restart's requests are answered before a call made after them (the portal
        // answers in order).
        dbus::Message ping = dbus::Message::methodCall(kPortal, kPortalPath, "org.freedesktop.DBus.Peer", "Ping");
        auto answered = std::make_shared<bool>(false);
        bool restarted = false;
        const int watch = client->watchName(kPortal, [&](const std::string& owner) { restarted |= !owner.empty(); });
        ASSERT_TRUE(serveUntil({client.get()}, [&] { return restarted; }));
        client->call(ping, [answered](const dbus::Message&) { *answered = true; });
        ASSERT_TRUE(serveUntil({client.get()}, [&] { return *answered; }));
        client->unsubscribe(watch);
    }
    EXPECT_TRUE(client->connected());
    EXPECT_TRUE(presses.empty());
}

}  // namespace
}  // namespace host::portal
