// libFuzzer target for what any client of the session bus can send the launcher: the bytes are a
// message as libdbus demarshals it. A method call goes on a private bus to the tray icon's item
// and its menu or to the hot key service; a signal comes from the desktop portal's connection,
// as the Response to a hot key's registration or as a signal of its own. They answer or ignore
// it, and their connections stay: the bus drops a connection that sends what it cannot carry,
// and libdbus ends a process that reads an argument it has not got.
//
// The bus daemon is a child that dies with this process (a crash included), so nothing of a
// run outlives it.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "host/dbus/protocol_names.h"
#include "host/dbus/status_notifier_item.h"
#include "host/dbus/testing/session_bus.h"
#include "host/portal/global_shortcuts.h"
#include "host/portal/hot_key_service.h"
#include "host/portal/testing/answering_portal.h"

namespace {

using host::dbus::Bus;
using host::dbus::Message;

class PrivateDaemon {
public:
    PrivateDaemon() {
        int out[2];
        if (pipe(out) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], 3);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char buffer[512];
        for (ssize_t got; address_.find('\n') == std::string::npos && (got = read(out[0], buffer, sizeof buffer)) > 0;)
            address_.append(buffer, std::size_t(got));
        close(out[0]);
        if (address_.empty()) std::abort();
        address_.pop_back();
    }
    ~PrivateDaemon() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = 0;
    std::string address_;
};

struct Launcher {
    PrivateDaemon daemon;
    std::unique_ptr<Bus> client = Bus::open(daemon.address());
    std::unique_ptr<host::dbus::StatusNotifierItem> item;
    std::unique_ptr<Bus> hotKeyBus = Bus::open(daemon.address());
    std::unique_ptr<host::portal::HotKeyService> hotKeys;
    host::portal::testing::AnsweringPortal portal{daemon.address()};
    std::unique_ptr<Bus> portalClient = Bus::open(daemon.address());
    std::unique_ptr<host::portal::GlobalShortcuts> shortcuts;

    Launcher() {
        if (!client || !hotKeyBus) std::abort();
        item = std::make_unique<host::dbus::StatusNotifierItem>(
            Bus::open(daemon.address()), 1, host::dbus::StatusNotifierItem::Look{"harnolt", "Harnolt", "Harnolt", {}},
            [](int, host::Point) {},
            host::dbus::DBusMenu::Source{[this] { item->menu().update(entries()); }, [this](int) { item->menu().choiceMade(); }});
        item->menu().update(entries());
        hotKeys = host::portal::HotKeyService::offer(
            *hotKeyBus, "org.harnolt.HotKey.fuzz",
            [](unsigned modifiers, unsigned vk) -> std::optional<host::HotKey> {
                return host::HotKey{1, 1, modifiers, vk};
            },
            [](const host::HotKey&) {});
        if (!hotKeys) std::abort();
        // As the tray follows the watcher's name on its bus: signals meet a handler too.
        item->bus().watchName(host::dbus::names::kWatcher, [](const std::string&) {});
        if (!portalClient) std::abort();
        shortcuts = host::portal::GlobalShortcuts::open(*portalClient, "harnolt", [](const host::HotKey&) {});
        if (!shortcuts) std::abort();
    }
    static std::vector<host::dbus::MenuEntry> entries() {
        return {{"&Disable", true, false}, {"", true, true}, {"&Close", true, false}, {"&Gray", false, false}};
    }
    bool serve(const std::function<bool()>& condition) {
        return host::dbus::testing::serveUntil({client.get(), &item->bus(), hotKeyBus.get(), portalClient.get()},
                                               condition, 5000);
    }
};

Launcher& launcher() {
    static Launcher one;
    return one;
}

}  // namespace

// Every argument from one iterator to another, as it is.
void copyArguments(DBusMessageIter* from, DBusMessageIter* to) {
    for (int type; (type = dbus_message_iter_get_arg_type(from)) != DBUS_TYPE_INVALID; dbus_message_iter_next(from)) {
        if (dbus_type_is_basic(type)) {
            DBusBasicValue value;
            dbus_message_iter_get_basic(from, &value);
            if (!dbus_message_iter_append_basic(to, type, &value)) throw std::bad_alloc();
            continue;
        }
        DBusMessageIter inner, into;
        dbus_message_iter_recurse(from, &inner);
        char* signature = type == DBUS_TYPE_ARRAY || type == DBUS_TYPE_VARIANT ? dbus_message_iter_get_signature(&inner)
                                                                                : nullptr;
        const bool opened = dbus_message_iter_open_container(to, type, signature, &into);
        dbus_free(signature);
        if (!opened) throw std::bad_alloc();
        copyArguments(&inner, &into);
        if (!dbus_message_iter_close_container(to, &into)) throw std::bad_alloc();
    }
}

// A signal of the portal's with the message's arguments, and nothing else of it.
Message portalSignalLike(const Message& message, const std::string& path, const char* interface, const char* member) {
    Message signal = Message::signal(path, interface, member);
    DBusMessageIter from, to;
    dbus_message_iter_init(message.get(), &from);
    dbus_message_iter_init_append(signal.get(), &to);
    copyArguments(&from, &to);
    return signal;
}

// The portal answers a registration of the hot key with the message's arguments.
void answerRegistration(Launcher& l, const Message& message) {
    l.portal.answerWith([message](const std::string& path, const std::string&) {
        return portalSignalLike(message, path, "org.freedesktop.portal.Request", "Response");
    });
    const host::HotKey key{7, 1124, 2, 0x7B};
    if (l.shortcuts->bind(key)) l.shortcuts->release(key.window, key.id);
}

// The portal sends the message's arguments as a signal of its own (its member, on the portal's
// path and interface: Activated, or any other), to everyone.
void portalSignal(Launcher& l, const Message& message) {
    const Message copy = portalSignalLike(message, host::portal::testing::AnsweringPortal::kPath,
                                          "org.freedesktop.portal.GlobalShortcuts", message.member().c_str());
    auto sent = std::make_shared<bool>(false);
    l.portal.run([copy](Bus& bus) { bus.send(copy); });
    // The signal has come once an answer to a call made after it has.
    l.portalClient->call(Message::methodCall("org.freedesktop.portal.Desktop", "/", "org.freedesktop.DBus.Peer", "Ping"),
                         [sent](const Message&) { *sent = true; }, 5000);
    l.serve([&] { return *sent; });
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Launcher& l = launcher();
    if (!l.client->connected()) l.client = Bus::open(l.daemon.address());  // the bus may drop a sender of nonsense
    if (!l.client) std::abort();
    DBusError error;
    dbus_error_init(&error);
    Message message(dbus_message_demarshal(reinterpret_cast<const char*>(data), int(size), &error));
    dbus_error_free(&error);
    if (!message) return 0;
    // Descriptors cannot come in bytes; a message that says it carries some is not sent.
    if (message.signature().find('h') != std::string::npos) return 0;
    if (dbus_message_get_type(message.get()) == DBUS_MESSAGE_TYPE_SIGNAL) {
        if (message.member() == "Response") answerRegistration(l, message);
        else portalSignal(l, message);
        if (!l.portalClient->connected()) std::abort();
        return 0;
    }
    // To the object the path names, whoever the bytes say they are for.
    const Bus& to = message.path() == host::portal::HotKeyService::kPath ? *l.hotKeyBus : l.item->bus();
    dbus_message_set_destination(message.get(), to.uniqueName().c_str());
    dbus_message_set_auto_start(message.get(), FALSE);
    l.client->send(message);
    // The object has taken it once it answers a call sent after it.
    auto pinged = std::make_shared<bool>(false);
    l.client->call(Message::methodCall(to.uniqueName(), "/", "org.freedesktop.DBus.Peer", "Ping"),
                   [pinged](const Message&) { *pinged = true; }, 5000);
    l.serve([&] { return *pinged; });
    if (!l.item->bus().connected() || !l.hotKeyBus->connected()) std::abort();  // the bus dropped one of ours
    return 0;
}
