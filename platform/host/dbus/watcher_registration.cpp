#include "host/dbus/watcher_registration.h"

#include <cstdio>

#include "host/dbus/message.h"

namespace host::dbus {
namespace {

constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

}  // namespace

WatcherRegistration::WatcherRegistration(Bus& bus, std::string itemName, std::string itemPath)
    : bus_(bus), name_(std::move(itemName)), path_(std::move(itemPath)) {}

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

void WatcherRegistration::start() {
    if (subscriptions_.empty()) {
        const auto changed = [this](const Message&) { watcherListChanged(); };
        subscriptions_.push_back(
            bus_.subscribe({kWatcherName, kWatcherPath, kWatcherName, "StatusNotifierItemUnregistered", ""}, changed));
        subscriptions_.push_back(
            bus_.subscribe({kWatcherName, kWatcherPath, kProperties, "PropertiesChanged", kWatcherName}, changed));
    }
    registerNow();
}

void WatcherRegistration::registerNow() {
    Message call = Message::methodCall(kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem");
    call.writer().string(path_);
    asking_ = true;
    bus_.call(call, [this](const Message& reply) {
        asking_ = false;
        registered_ = !reply.isError();
    });
}

void WatcherRegistration::watcherListChanged() {
    // Before the watcher answered, its answer says; a list read under way will say as well.
    if (!registered_ || asking_ || gaveUp_) return;
    Message get = Message::methodCall(kWatcherName, kWatcherPath, kProperties, "Get");
    get.writer().string(kWatcherName).string("RegisteredStatusNotifierItems");
    asking_ = true;
    bus_.call(get, [this](const Message& reply) { listRead(reply); });
}

void WatcherRegistration::listRead(const Message& reply) {
    asking_ = false;
    if (reply.isError()) return;  // a watcher that gives no list: nothing to go by
    const std::vector<std::string> ours = {name_, bus_.uniqueName()};
    Reader list = reply.reader().recurse().recurse();
    while (!list.atEnd() && !list.failed())
        if (names(list.string(), ours)) return;
    if (list.failed()) return;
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
    const Millis now = monotonicMillis();
    while (!recentAgain_.empty() && now - recentAgain_.front() >= kAgainWindowMillis) recentAgain_.pop_front();
    if (int(recentAgain_.size()) >= kAgainAtMost) return false;
    recentAgain_.push_back(now);
    return true;
}

}  // namespace host::dbus
