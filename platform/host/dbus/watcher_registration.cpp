#include "host/dbus/protocol_names.h"
#include "host/dbus/watcher_registration.h"

#include <unistd.h>

#include <cstdio>

#include "host/dbus/message.h"

namespace host::dbus {
namespace {


}  // namespace

WatcherRegistration::WatcherRegistration(Bus& bus, std::string itemName, std::string itemPath, Clock clock)
    : bus_(bus), name_(std::move(itemName)), path_(std::move(itemPath)), clock_(std::move(clock)) {}

WatcherRegistration::~WatcherRegistration() {
    if (!bus_.connected()) return;
    for (int id : subscriptions_) bus_.unsubscribe(id);
}

bool WatcherRegistration::names(const std::string& entry, const std::vector<std::string>& ours) {
    for (const std::string& name : ours) {
        if (name.empty() || entry.compare(0, name.size(), name) != 0) continue;
        if (entry.size() == name.size()) return true;
        const char next = entry[name.size()];
        if (next == '/' || next == '@') return true;
    }
    return false;
}

void WatcherRegistration::start(Answered answered) {
    answered_ = std::move(answered);
    if (subscriptions_.empty()) {
        const auto changed = [this](const Message&) { watcherListChanged(); };
        const auto follow = [&](const char* interface, const char* member, const char* arg0) {
            const Bus::Match match{names::kWatcher, names::kWatcherPath, interface, member, arg0};
            subscriptions_.push_back(bus_.subscribe(match, changed));
        };
        follow(names::kWatcher, "StatusNotifierItemUnregistered", "");
        follow(names::kProperties, "PropertiesChanged", names::kWatcher);
    }
    registerNow();
}

void WatcherRegistration::registerNow() {
    Message call =
        Message::methodCall(names::kWatcher, names::kWatcherPath, names::kWatcher, "RegisterStatusNotifierItem");
    call.writer().string(path_);
    asking_ = true;
    bus_.call(call, [this](const Message& reply) {
        if (reply.isError()) {
            Reader r = reply.reader();
            const std::string text = r.type() == DBUS_TYPE_STRING ? r.string() : std::string();
            return answer(false, reply.errorName() == DBUS_ERROR_NO_REPLY
                                     ? "it did not answer within " + std::to_string(kRegisterMillis / 1000) + " s"
                                     : "it answered " + reply.errorName() + (text.empty() ? "" : ": " + text));
        }
        // The watcher's name is trusted only from a connection of our own user.
        bus_.peers().isOf(reply.sender(), getuid(), [this](bool ours) {
            answer(ours, ours ? "" : "it runs as another user");
        });
    }, kRegisterMillis);
}

void WatcherRegistration::answer(bool taken, const std::string& why) {
    asking_ = false;
    registered_ = taken;
    if (answered_) answered_(taken, why);
}

void WatcherRegistration::watcherListChanged() {
    // Before the watcher answered, its answer says; a list read under way will say as well.
    if (!registered_ || asking_ || gaveUp_) return;
    Message get = Message::methodCall(names::kWatcher, names::kWatcherPath, names::kProperties, "Get");
    get.writer().string(names::kWatcher).string("RegisteredStatusNotifierItems");
    asking_ = true;
    bus_.call(get, [this](const Message& reply) { listRead(reply); });
}

void WatcherRegistration::listRead(const Message& reply) {
    asking_ = false;
    if (reply.isError()) return;  // a watcher that gives no list: nothing to go by
    const std::vector<std::string> ours = {name_, bus_.uniqueName()};
    Reader list = reply.reader().recurse().recurse();
    while (list.more()) {
        const std::string entry = list.string();
        if (!list.failed() && names(entry, ours)) return;
    }
    if (list.failed()) return;  // a list of another type: nothing to go by
    registered_ = false;
    if (!mayRegisterAgain()) {
        gaveUp_ = true;
        std::fprintf(stderr,
                     "%s: the tray's watcher dropped the icon %d times within a minute; it is not registered "
                     "again\n",
                     name_.c_str(), kAgainAtMost + 1);
        return;
    }
    ++again_;
    registerNow();
}

bool WatcherRegistration::mayRegisterAgain() {
    const Millis now = clock_();
    while (!recentAgain_.empty() && now - recentAgain_.front() >= kAgainWindowMillis) recentAgain_.pop_front();
    if (int(recentAgain_.size()) >= kAgainAtMost) return false;
    recentAgain_.push_back(now);
    return true;
}

}  // namespace host::dbus
