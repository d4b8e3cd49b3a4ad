#include "host/dbus/protocol_names.h"
#include "host/dbus/bus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace host::dbus {
namespace {


struct Error {
    DBusError e;
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    bool set() const { return dbus_error_is_set(&e); }
    // Falls back to the error's name when it carries no message, and is empty when no error is
    // set.
    std::string text() const { return set() ? std::string(e.message ? e.message : e.name) : std::string(); }
};

// Empty fields are left out, which makes them match anything. A Match with only member "Changed"
// gives type='signal',member='Changed'. unsubscribe builds the rule again to remove it, so equal
// matches must give equal text.
std::string ruleOf(const Bus::Match& m) {
    std::string rule = "type='signal'";
    const auto add = [&](const char* key, const std::string& value) {
        if (!value.empty()) rule += std::string(",") + key + "='" + value + "'";
    };
    add("sender", m.sender);
    add("path", m.path);
    add("interface", m.interface);
    add("member", m.member);
    add("arg0", m.arg0);
    return rule;
}

// The filter sees replies and method calls too, hence the type test first. The sender is not
// compared: a signal carries its sender's unique name, while the Match may hold a well-known one.
bool matches(const Bus::Match& m, const Message& signal) {
    if (dbus_message_get_type(signal.get()) != DBUS_MESSAGE_TYPE_SIGNAL) return false;
    if (!m.path.empty() && signal.path() != m.path) return false;
    if (!m.interface.empty() && signal.interface() != m.interface) return false;
    if (!m.member.empty() && signal.member() != m.member) return false;
    if (!m.arg0.empty()) {
        // The type is tested before reading, so a signal with no arguments, or with a first
        // argument that is not a string, is no match.
        Reader r = signal.reader();
        if (r.type() != DBUS_TYPE_STRING || r.string() != m.arg0) return false;
    }
    return true;
}

// Stealing the reply hands its reference to us, and Message releases it. The handler itself
// belongs to the pending call and is freed by deleteHandler, so it must not be deleted here. An
// empty handler means the caller does not care about the answer.
void replyArrived(DBusPendingCall* pending, void* data) {
    auto* handler = static_cast<Bus::ReplyHandler*>(data);
    Message reply(dbus_pending_call_steal_reply(pending));
    if (*handler) (*handler)(reply);
}

void deleteHandler(void* data) { delete static_cast<Bus::ReplyHandler*>(data); }

// An error that never travelled: the answer to a call that could not be made or was not answered.
Message localError(const char* name, const std::string& text) {
    DBusMessage* m = dbus_message_new(DBUS_MESSAGE_TYPE_ERROR);
    if (!m) throw std::bad_alloc();
    Message error(m);
    dbus_message_set_error_name(m, name);
    error.writer().string(text);
    return error;
}

}  // namespace

Millis monotonicMillis() { return EventLoop::steadyMillis(); }

std::unique_ptr<Bus> Bus::session(std::string* why) {
    // Only the address the session gave: libdbus would otherwise try to start a bus of its own.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        if (why) *why = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
        return nullptr;
    }
    return open(address, why);
}

std::unique_ptr<Bus> Bus::open(const std::string& address, std::string* why) {
    Error error;
    // A private connection is not shared with other users of libdbus in the process, which is what
    // allows the destructor to close it.
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error.e);
    return adopt(connection, error.e, why);
}

// Takes over the connection: it ends up in the Bus or is closed and released here. Registering
// comes first because it obtains the unique name that the constructor reads. The reason is copied
// into *why while the caller's error still holds the text.
std::unique_ptr<Bus> Bus::adopt(DBusConnection* connection, DBusError& error, std::string* why) {
    if (connection && dbus_bus_register(connection, &error)) {
        // Losing the bus daemon must not end the process; connected() tells of it instead.
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        return std::unique_ptr<Bus>(new Bus(connection));
    }
    if (why) *why = dbus_error_is_set(&error) ? error.message : "cannot connect to the bus";
    if (connection) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
    return nullptr;
}

Bus::Bus(DBusConnection* connection)
    : connection_(connection),
      peers_(std::make_unique<PeerCheck>(
          [this](Message ask, std::function<void(const Message&)> onReply) { call(std::move(ask), std::move(onReply)); },
          [this](Message message) { send(std::move(message)); })) {
    const char* unique = dbus_bus_get_unique_name(connection_);
    uniqueName_ = unique ? unique : "";
    dbus_connection_set_watch_functions(connection_, addWatch, removeWatch, toggleWatch, this, nullptr);
    dbus_connection_set_timeout_functions(connection_, addTimeout, removeTimeout, toggleTimeout, this, nullptr);
    dbus_connection_add_filter(connection_, filter, this, nullptr);
}

Bus::~Bus() {
    peers_.reset();  // its answers still to come find it gone
    for (auto& [path, object] : objects_) dbus_connection_unregister_object_path(connection_, path.c_str());
    if (dbus_connection_get_is_connected(connection_)) dbus_connection_flush(connection_);
    dbus_connection_remove_filter(connection_, filter, this);
    dbus_connection_close(connection_);
    dbus_connection_set_watch_functions(connection_, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_set_timeout_functions(connection_, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_unref(connection_);
}

// --- The wait ---------------------------------------------------------------------------------

dbus_bool_t Bus::addWatch(DBusWatch* watch, void* data) {
    static_cast<Bus*>(data)->watches_.push_back(watch);
    return TRUE;
}

void Bus::removeWatch(DBusWatch* watch, void* data) {
    auto& watches = static_cast<Bus*>(data)->watches_;
    watches.erase(std::remove(watches.begin(), watches.end(), watch), watches.end());
}

void Bus::toggleWatch(DBusWatch*, void*) {}  // prepareWait asks each watch whether it is enabled

dbus_bool_t Bus::addTimeout(DBusTimeout* timeout, void* data) {
    // A timeout added disabled is thereby not stored; it enters the table when libdbus enables it.
    toggleTimeout(timeout, data);
    return TRUE;
}

void Bus::removeTimeout(DBusTimeout* timeout, void* data) { static_cast<Bus*>(data)->timeouts_.erase(timeout); }

// libdbus's timeouts are intervals: (re)armed from the moment they are enabled.
void Bus::toggleTimeout(DBusTimeout* timeout, void* data) {
    auto& timeouts = static_cast<Bus*>(data)->timeouts_;
    if (dbus_timeout_get_enabled(timeout))
        timeouts[timeout] = monotonicMillis() + dbus_timeout_get_interval(timeout);
    else
        timeouts.erase(timeout);
}

void Bus::prepareWait(std::vector<pollfd>& fds, std::optional<Millis>& deadline) {
    for (DBusWatch* watch : watches_) {
        if (!dbus_watch_get_enabled(watch)) continue;
        const unsigned flags = dbus_watch_get_flags(watch);
        short events = 0;
        if (flags & DBUS_WATCH_READABLE) events |= POLLIN;
        if (flags & DBUS_WATCH_WRITABLE) events |= POLLOUT;
        // libdbus may have separate read and write watches on one descriptor, so the same fd can
        // be appended twice.
        fds.push_back(pollfd{dbus_watch_get_unix_fd(watch), events, 0});
    }
    // Only ever moves the deadline earlier: with 500 given and timeouts at 300 and 900, it ends at
    // 300. With none given, the first timeout sets it.
    const auto lower = [&](Millis at) { deadline = deadline ? std::min(*deadline, at) : at; };
    for (const auto& [timeout, at] : timeouts_) lower(at);
    // Messages already read into memory do not make the socket readable again, so without this the
    // poll could sleep on them.
    if (dbus_connection_get_dispatch_status(connection_) == DBUS_DISPATCH_DATA_REMAINS) lower(monotonicMillis());
}

void Bus::afterWait(const std::vector<pollfd>& fds) {
    // Handling one watch may add or remove others: work from a copy, checking each is still ours.
    const std::vector<DBusWatch*> watches = watches_;
    for (DBusWatch* watch : watches) {
        if (std::find(watches_.begin(), watches_.end(), watch) == watches_.end()) continue;
        if (!dbus_watch_get_enabled(watch)) continue;
        const int fd = dbus_watch_get_unix_fd(watch);
        const unsigned wanted = dbus_watch_get_flags(watch);
        unsigned ready = 0;
        // Entries for one fd are merged, then masked by what this watch wants: POLLIN on a shared
        // fd readies the read watch and leaves the write watch alone. Errors and hangups are
        // passed on whatever the flags say.
        for (const pollfd& p : fds) {
            if (p.fd != fd) continue;
            if ((p.revents & POLLIN) && (wanted & DBUS_WATCH_READABLE)) ready |= DBUS_WATCH_READABLE;
            if ((p.revents & POLLOUT) && (wanted & DBUS_WATCH_WRITABLE)) ready |= DBUS_WATCH_WRITABLE;
            if (p.revents & POLLERR) ready |= DBUS_WATCH_ERROR;
            if (p.revents & POLLHUP) ready |= DBUS_WATCH_HANGUP;
        }
        if (ready) dbus_watch_handle(watch, ready);
    }
    const Millis now = monotonicMillis();
    // Due timeouts are collected first because handling one can add to or erase from the map.
    std::vector<DBusTimeout*> due;
    for (const auto& [timeout, at] : timeouts_)
        if (at <= now) due.push_back(timeout);
    for (DBusTimeout* timeout : due) {
        if (!timeouts_.count(timeout)) continue;
        // Rearmed before it is handled, since handling may remove the timeout; storing a deadline
        // afterwards would bring a dead pointer back into the map. Due at 1000 with an interval of
        // 200 and handled at 1050, it is next due at 1250.
        timeouts_[timeout] = now + dbus_timeout_get_interval(timeout);
        dbus_timeout_handle(timeout);
    }
    dispatch();
}

EventLoop::Source Bus::loopSource() {
    return EventLoop::Source{[this](std::vector<pollfd>& fds, std::optional<Millis>& wake) { prepareWait(fds, wake); },
                             [this](const std::vector<pollfd>& fds) { afterWait(fds); }, {}};
}

void Bus::dispatch() {
    // Ends when the queue is empty, or when libdbus lacks the memory to go on; the next wait then
    // tries again.
    while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {}
}

bool Bus::connected() const { return dbus_connection_get_is_connected(connection_); }

// --- Talking ----------------------------------------------------------------------------------

void Bus::send(Message message) {
    // The bus takes a message over its limit as a fault of ours and drops the connection, and
    // the icon with it: such an answer becomes an error, anything else so large is not sent.
    if (message.wireSize() > kMessageLimitBytes) {
        if (dbus_message_get_type(message.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return;
        message = message.errorInsteadOfReturn(DBUS_ERROR_LIMITS_EXCEEDED, "the answer is larger than a bus carries");
    }
    dbus_connection_send(connection_, message.get(), nullptr);
}

void Bus::flush() {
    if (connected()) dbus_connection_flush(connection_);
}

// onReply usually runs from a later dispatch, but without a connection it runs before this
// returns, so a caller must have its state ready before calling.
void Bus::call(Message call, ReplyHandler onReply, int timeoutMs) {
    dbus_message_set_auto_start(call.get(), FALSE);
    DBusPendingCall* pending = nullptr;
    if (!dbus_connection_send_with_reply(connection_, call.get(), &pending, timeoutMs) || !pending) {
        // Disconnected: the answer is the error a dead connection gives, at once.
        if (onReply) onReply(localError(DBUS_ERROR_DISCONNECTED, "not connected to the bus"));
        return;
    }
    // The handler moves to the heap to outlive this call, and libdbus frees it with the pending
    // call. Dropping our reference below does not cancel anything: the connection holds its own
    // until the reply or the timeout.
    dbus_pending_call_set_notify(pending, replyArrived, new ReplyHandler(std::move(onReply)), deleteHandler);
    dbus_pending_call_unref(pending);
}

Message Bus::callAndWait(Message call, int timeoutMs) {
    dbus_message_set_auto_start(call.get(), FALSE);
    Error error;
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, call.get(), timeoutMs, &error.e);
    if (reply) return Message(reply);
    // libdbus turns an error reply into a set error and a null reply. It is rebuilt as a message
    // with the same name, so callers test isError() for remote errors and timeouts alike.
    return localError(error.set() ? error.e.name : DBUS_ERROR_FAILED, error.text());
}

bool Bus::requestName(const std::string& name) {
    Error error;
    // Without queueing, a name held by another connection is refused outright instead of coming to
    // us later unannounced. A failed request gives -1, which reads as false.
    const int result = dbus_bus_request_name(connection_, name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error.e);
    return result == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER || result == DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER;
}

void Bus::releaseName(const std::string& name) {
    Message call = Message::methodCall(names::kBus, names::kBusPath, names::kBus, "ReleaseName");
    call.writer().string(name);
    dbus_message_set_no_reply(call.get(), TRUE);
    send(call);
}

bool Bus::nameHasOwner(const std::string& name) {
    Error error;
    return dbus_bus_name_has_owner(connection_, name.c_str(), &error.e);
}

std::string Bus::nameOwner(const std::string& name) {
    Message ask = Message::methodCall(names::kBus, names::kBusPath, names::kBus, "GetNameOwner");
    ask.writer().string(name);
    const Message owner = callAndWait(ask);
    return owner && !owner.isError() ? owner.reader().string() : std::string();
}

DBusHandlerResult Bus::objectCall(DBusConnection*, DBusMessage* message, void* data) {
    Bus& bus = *static_cast<Bus*>(data);
    Message call(dbus_message_ref(message));
    auto found = bus.objects_.find(call.path());
    if (found == bus.objects_.end()) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    bus.peers().admit(call, found->second.caller, [&bus, call] { bus.serve(call); });
    return DBUS_HANDLER_RESULT_HANDLED;
}

// An admitted call, now or once the daemon said whose its caller is: the object may have gone
// meanwhile.
void Bus::serve(const Message& call) {
    auto found = objects_.find(call.path());
    const CallHandler handler = found == objects_.end() ? CallHandler() : found->second.handler;  // it may unexport itself
    if (handler && handler(call)) return;
    if (!call.noReplyExpected())
        send(call.error(DBUS_ERROR_UNKNOWN_METHOD, "no method " + call.interface() + "." + call.member() + " with signature \"" +
                                                       call.signature() + "\" at " + call.path()));
}

void Bus::exportObject(const std::string& path, CallHandler handler, uid_t caller) {
    if (!objects_.count(path)) {
        static const DBusObjectPathVTable vtable{nullptr, objectCall, nullptr, nullptr, nullptr, nullptr};
        dbus_connection_register_object_path(connection_, path.c_str(), &vtable, this);
    }
    objects_[path] = Exported{std::move(handler), caller};
}

void Bus::unexportObject(const std::string& path) {
    if (objects_.erase(path)) dbus_connection_unregister_object_path(connection_, path.c_str());
}

DBusHandlerResult Bus::filter(DBusConnection*, DBusMessage* message, void* data) {
    Bus& bus = *static_cast<Bus*>(data);
    Message signal(dbus_message_ref(message));
    // Ids are gathered before any handler runs, because handlers may subscribe or unsubscribe. A
    // subscription made by a handler first sees the next signal.
    std::vector<int> ids;
    for (const auto& [id, subscription] : bus.subscriptions_)
        if (matches(subscription.match, signal)) ids.push_back(id);
    for (int id : ids) {
        auto found = bus.subscriptions_.find(id);  // an earlier handler may have removed it
        if (found == bus.subscriptions_.end()) continue;
        // Copied so that a handler that unsubscribes itself does not destroy the function it is
        // running in.
        const SignalHandler handler = found->second.handler;
        handler(signal);
    }
    // Even a delivered signal is passed on: other subscriptions have been served above, and
    // libdbus still has to route calls and replies, which come through this filter too.
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

int Bus::subscribe(const Match& match, SignalHandler handler) {
    dbus_bus_add_match(connection_, ruleOf(match).c_str(), nullptr);  // without an error: no wait
    const int id = nextSubscription_++;
    subscriptions_[id] = Subscription{match, std::move(handler)};
    return id;
}

void Bus::unsubscribe(int id) {
    auto found = subscriptions_.find(id);
    if (found == subscriptions_.end()) return;
    // The daemon counts identical rules, so removing one leaves another subscription with the same
    // Match working.
    if (connected()) dbus_bus_remove_match(connection_, ruleOf(found->second.match).c_str(), nullptr);
    subscriptions_.erase(found);
}

int Bus::watchName(const std::string& name, std::function<void(const std::string& newOwner)> handler) {
    Match match{names::kBus, names::kBusPath, names::kBus, "NameOwnerChanged", name};
    return subscribe(match, [handler = std::move(handler)](const Message& signal) {
        Reader r = signal.reader();
        r.string();
        r.string();
        const std::string newOwner = r.string();
        if (!r.failed()) handler(newOwner);
    });
}

}  // namespace host::dbus
