// The D-Bus core: one connection to a message bus (libdbus-1), served from the program's event
// loop (host/event_loop.h). Start reading here.
//
// No thread and no timer of its own: the loop asks the bus what to watch (prepareWait: the
// descriptors libdbus wants watched, the earliest timeout it has armed) and hands back what
// became ready (afterWait), which reads, writes, fires the due timeouts and then dispatches every
// complete message to the handlers below. libdbus arms a timeout only while a
// method call of ours waits for its reply, so an idle program waits on descriptors alone and
// never wakes.
//
// Handlers run inside afterWait (or inside a blocking call's own wait), on the program's thread.
// What a program sees of them comes out as the desktop layer's input events (host/desktop/),
// never as a call into win32 from here.
//
// The other files: message.h (messages, argument writer and reader), method_table.h (the
// signatures an object's methods take, checked before a handler reads), properties.h (an object's
// org.freedesktop.DBus.Properties), status_notifier_item.h and dbus_menu.h (the tray icon's
// objects), systemd_stubs.cpp (what a static link needs), testing/session_bus.h (a private bus
// for tests).
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/dbus/message.h"
#include "host/dbus/peer_check.h"
#include "host/event_loop.h"

namespace host::dbus {

using Millis = host::Millis;
// The steady clock of the event loop, in milliseconds: libdbus's own timeouts are in real time.
Millis monotonicMillis();

class Bus {
public:
    // The user's session bus ($DBUS_SESSION_BUS_ADDRESS), or the bus at this address; nullptr
    // (with the reason in *why) when there is none or it refuses us. Never starts a bus.
    static std::unique_ptr<Bus> session(std::string* why = nullptr);
    static std::unique_ptr<Bus> open(const std::string& address, std::string* why = nullptr);
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // --- The wait -------------------------------------------------------------------------
    // Appends the descriptors to poll and lowers the deadline to the earliest armed timeout;
    // a deadline of now when complete messages already wait to be dispatched.
    void prepareWait(std::vector<pollfd>& fds, std::optional<Millis>& deadline);
    // After poll: handles the descriptors of ours that are ready (others in fds are skipped),
    // fires due timeouts, dispatches. Safe to call with nothing ready.
    void afterWait(const std::vector<pollfd>& fds);
    // This bus as a source of an event loop: prepareWait and afterWait at every wait.
    EventLoop::Source loopSource();
    // Dispatches what has already been read, without waiting.
    void dispatch();
    // Whether the connection still stands (the bus daemon may go away).
    bool connected() const;

    // --- Talking ----------------------------------------------------------------------------
    const std::string& uniqueName() const { return uniqueName_; }
    // The largest message sent: what dbus-daemon carries unless its configuration says otherwise
    // (and half the protocol's limit on one array). Nothing of ours needs more.
    static constexpr std::size_t kMessageLimitBytes = 32u << 20;
    void send(Message message);
    // A method call whose reply (or error, or a timeout's error) comes to onReply later, from
    // the wait. Never starts a service to answer it.
    using ReplyHandler = std::function<void(const Message& reply)>;
    void call(Message call, ReplyHandler onReply, int timeoutMs = 25000);
    // A method call answered before it returns: for the bus daemon's own quick answers. Messages
    // that come meanwhile wait for the next dispatch. An error or a timeout reads as an error.
    Message callAndWait(Message call, int timeoutMs = 5000);
    // Sent and pushed to the socket now (a program about to end still says it).
    void flush();

    // Requests a well-known name for this connection; true when it is ours.
    bool requestName(const std::string& name);
    void releaseName(const std::string& name);
    bool nameHasOwner(const std::string& name);
    // The unique name of the connection that owns this name now; empty when none does (asking
    // starts nothing).
    std::string nameOwner(const std::string& name);

    // Method calls to an object path of ours. The handler answers (now or later, keeping the
    // call) with methodReturn/error; a call it does not take (false) is answered with
    // UnknownMethod. Only calls from connections of `caller` reach it (peers(): the others are
    // answered AccessDenied), so a handler may wait for the daemon to say whose a caller is.
    using CallHandler = std::function<bool(const Message& call)>;
    void exportObject(const std::string& path, CallHandler handler, uid_t caller = getuid());
    void unexportObject(const std::string& path);

    // Signals that match every field given (empty: any) come to the handler; the id undoes it.
    // The bus daemon filters by the sender too (a well-known name stands for its owner).
    struct Match {
        std::string sender, path, interface, member, arg0;
    };
    using SignalHandler = std::function<void(const Message& signal)>;
    int subscribe(const Match& match, SignalHandler handler);
    void unsubscribe(int id);
    // NameOwnerChanged of one name: the new owner, empty when the name is gone.
    int watchName(const std::string& name, std::function<void(const std::string& newOwner)> handler);

    // Whose the connections on this bus are (peer_check.h), asked once per connection.
    PeerCheck& peers() { return *peers_; }

private:
    struct Watch;
    struct Timeout;
    explicit Bus(DBusConnection* connection);
    static std::unique_ptr<Bus> adopt(DBusConnection* connection, DBusError& error, std::string* why);

    static dbus_bool_t addWatch(DBusWatch* watch, void* data);
    static void removeWatch(DBusWatch* watch, void* data);
    static void toggleWatch(DBusWatch* watch, void* data);
    static dbus_bool_t addTimeout(DBusTimeout* timeout, void* data);
    static void removeTimeout(DBusTimeout* timeout, void* data);
    static void toggleTimeout(DBusTimeout* timeout, void* data);
    static DBusHandlerResult filter(DBusConnection* connection, DBusMessage* message, void* data);
    static DBusHandlerResult objectCall(DBusConnection* connection, DBusMessage* message, void* data);
    void serve(const Message& call);

    DBusConnection* connection_ = nullptr;
    std::string uniqueName_;
    std::vector<DBusWatch*> watches_;
    std::map<DBusTimeout*, Millis> timeouts_;  // enabled ones, with their deadline
    struct Exported {
        CallHandler handler;
        uid_t caller;
    };
    std::map<std::string, Exported> objects_;
    struct Subscription {
        Match match;
        SignalHandler handler;
    };
    std::map<int, Subscription> subscriptions_;
    int nextSubscription_ = 1;
    std::unique_ptr<PeerCheck> peers_;
};

}  // namespace host::dbus
