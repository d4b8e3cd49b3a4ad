// An item's registration with the StatusNotifierWatcher, kept while the item lives.
//
// The item registers by its object path: every watcher we meet takes the caller's connection for
// the bus name then (GNOME's AppIndicator extension, KDE's, waybar's, xfce4-panel's), and
// GNOME's extension 46 loses about a third of the items that register by bus name a moment
// after it took them. Should a watcher drop the item anyway while it lives, it registers again:
// a StatusNotifierItemUnregistered or a change of RegisteredStatusNotifierItems has it read the
// watcher's list, and a list without the item has it register again, at most kAgainAtMost times
// in kAgainWindowMillis (a watcher that drops every item must not have it register forever).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host/dbus/bus.h"

namespace host::dbus {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

class WatcherRegistration {
public:
    static constexpr int kAgainAtMost = 5;
    static constexpr Millis kAgainWindowMillis = 60000;

    // itemName: the name the item owns on this bus; itemPath: where it is exported.
    WatcherRegistration(Bus& bus, std::string itemName, std::string itemPath);
    ~WatcherRegistration();
    WatcherRegistration(const WatcherRegistration&) = delete;
    WatcherRegistration& operator=(const WatcherRegistration&) = delete;

    // RegisterStatusNotifierItem now; from then on the watcher's list is followed.
    void start();
    // The watcher's last answer took the item.
    bool registered() const { return registered_; }
    // How often the item registered again after a watcher dropped it.
    int registeredAgain() const { return again_; }

    // Whether an entry of RegisteredStatusNotifierItems is this item: watchers write the bus
    // name, the connection's unique name, or either followed by the path ("/..." or "@/...").
    static bool names(const std::string& entry, const std::vector<std::string>& ours);

private:
    void registerNow();
    void watcherListChanged();
    void listRead(const Message& reply);
    bool mayRegisterAgain();

    Bus& bus_;
    std::string name_;
    std::string path_;
    bool registered_ = false;
    bool asking_ = false;  // a call to the watcher is under way
    bool gaveUp_ = false;
    int again_ = 0;
    std::deque<Millis> recentAgain_;
    std::vector<int> subscriptions_;
};

}  // namespace host::dbus
