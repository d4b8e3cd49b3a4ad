// An item's registration with the StatusNotifierWatcher, kept while the item lives.
//
// The item registers by its object path: every watcher we meet takes the caller's connection for
// the bus name then (GNOME's AppIndicator extension, KDE's, waybar's, xfce4-panel's), and
// GNOME's extension 46 loses about a third of the items that register by bus name a moment
// after it took them. Should a watcher drop the item anyway while it lives, it registers again:
// a StatusNotifierItemUnregistered or a change of RegisteredStatusNotifierItems has it read the
// watcher's list, and a list without the item has it register again, at most kAgainAtMost times
// in kAgainWindowMillis (a watcher that drops every item must not have it register forever).
// A watcher's answer counts only when it comes within kRegisterMillis from a connection of this
// program's own user; each answer is told to whoever started the registration.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/dbus/protocol_names.h"
#include "host/dbus/bus.h"

namespace host::dbus {

class WatcherRegistration {
public:
    static constexpr int kAgainAtMost = 5;
    static constexpr Millis kAgainWindowMillis = 60000;
    static constexpr int kRegisterMillis = 2000;
    // Whether the watcher took the item and, when not, why not in its words.
    using Answered = std::function<void(bool taken, const std::string& why)>;

    // itemName: the name the item owns on this bus; itemPath: where it is exported. The window of
    // registrations again is counted on this clock (the display's, for the program's items).
    using Clock = std::function<Millis()>;
    WatcherRegistration(Bus& bus, std::string itemName, std::string itemPath, Clock clock = monotonicMillis);
    ~WatcherRegistration();
    WatcherRegistration(const WatcherRegistration&) = delete;
    WatcherRegistration& operator=(const WatcherRegistration&) = delete;

    // RegisterStatusNotifierItem now; from then on the watcher's list is followed. `answered`
    // hears each answer, the first and those to a registration again.
    void start(Answered answered = {});
    // The watcher's last answer took the item.
    bool registered() const { return registered_; }
    // How often the item registered again after a watcher dropped it.
    int registeredAgain() const { return again_; }

    // Whether an entry of RegisteredStatusNotifierItems is this item: watchers write the bus
    // name, the connection's unique name, or either followed by the path ("/..." or "@/...").
    static bool names(const std::string& entry, const std::vector<std::string>& ours);

private:
    void registerNow();
    void answer(bool taken, const std::string& why);
    void watcherListChanged();
    void listRead(const Message& reply);
    bool mayRegisterAgain();

    Bus& bus_;
    std::string name_;
    std::string path_;
    Clock clock_;
    bool registered_ = false;
    bool asking_ = false;  // a call to the watcher is under way
    bool gaveUp_ = false;
    int again_ = 0;
    std::deque<Millis> recentAgain_;
    std::vector<int> subscriptions_;
    Answered answered_;
};

}  // namespace host::dbus
