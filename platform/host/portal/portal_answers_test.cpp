// A portal that answers with the wrong types (a broken or hostile owner of the portal's name):
// every Response, Activated signal and answer of another shape is a refusal or nothing, at start
// and after the portal restarts, and the client goes on.
#include <gtest/gtest.h>

#include "host/dbus/testing/session_bus.h"
#include "host/dbus/testing/wrong_arguments.h"
#include "host/portal/global_shortcuts.h"
#include "host/portal/testing/answering_portal.h"

namespace host::portal {
namespace {

using dbus::testing::serveUntil;

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
const HotKey kCtrlF12{7, 1124, ModControl, 0x7B};

using testing::AnsweringPortal;
using Answer = AnsweringPortal::Answer;

// A granted Response whose one result has a value of this type.
dbus::Message resultOfType(const std::string& path, const char* key, const char* type) {
    dbus::Message response = AnsweringPortal::response(path);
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
    return response;
}

// Responses of every other shape than (ua{sv}), and of that shape with results of other types.
std::vector<std::pair<std::string, Answer>> wrongResponses() {
    std::vector<std::pair<std::string, Answer>> answers;
    for (const std::string& signature : dbus::testing::wrongSignatures("ua{sv}"))
        answers.push_back({"(" + signature + ")", [signature](const std::string& path, const std::string&) {
                               dbus::Message response = AnsweringPortal::response(path);
                               dbus::testing::appendValues(response, signature);
                               return response;
                           }});
    for (const char* key : {"session_handle", "shortcuts"})
        for (const char* type : {"s", "u", "as", "a{sv}", "(i)", "a(i)", "a(sa{ss})", "v"})
            answers.push_back({std::string(key) + " of type " + type, [key, type](const std::string& path, const std::string&) {
                                   return resultOfType(path, key, type);
                               }});
    return answers;
}

class PortalAnswersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        shortcuts = GlobalShortcuts::open(*client, "harnolt", [this](const HotKey& key) { presses.push_back(key); }, &why);
        ASSERT_TRUE(shortcuts) << why;
    }
    dbus::testing::SessionBus bus;
    AnsweringPortal portal{bus.address()};
    std::unique_ptr<dbus::Bus> client = dbus::Bus::open(bus.address());
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::vector<HotKey> presses;
};

TEST_F(PortalAnswersTest, AResponseOfWrongTypesRefusesTheKey) {
    for (const auto& [what, answer] : wrongResponses()) {
        SCOPED_TRACE(what);
        portal.answerWith(answer);
        std::string why;
        EXPECT_FALSE(shortcuts->bind(kCtrlF12, &why));
        EXPECT_FALSE(why.empty());
    }
    portal.answerWith(AnsweringPortal::granted);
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
    for (const auto& [what, answer] : wrongResponses()) {
        SCOPED_TRACE(what);
        portal.answerWith(answer);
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
