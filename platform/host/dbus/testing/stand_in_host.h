// A stand-in StatusNotifierWatcher and a stand-in host on a test's private bus: what a desktop's
// panel does with a tray item, done from the test process and looked at by the test.
//
// The watcher owns org.kde.StatusNotifierWatcher and records registrations (and forgets an item
// whose name goes). The host reads an item's properties and menu, and clicks, with calls that
// wait for their answer (the item lives in another process: nothing of ours needs serving
// meanwhile); it records the signals items send.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "host/dbus/bus.h"

namespace host::dbus::testing {

class StandInWatcher {
public:
    // Connects and takes the watcher's name; throws when it cannot. Serves callers of that user.
    explicit StandInWatcher(const std::string& address, uid_t serves = getuid());
    ~StandInWatcher();
    Bus& bus() { return *bus_; }
    // Bus names of the registered items, in order of registration: the name given, or the
    // caller's unique name when it gave its object path.
    const std::vector<std::string>& items() const { return items_; }
    // How it answers RegisterStatusNotifierItem: takes the item, refuses it, or never answers.
    enum class Answer { Take, Refuse, Never };
    void answerWith(Answer answer) { answer_ = answer; }
    // Calls of RegisterStatusNotifierItem it had, whatever it answered.
    int registrationsAsked() const { return asked_; }
    // Forgets an item as a watcher that lost it does (StatusNotifierItemUnregistered).
    void drop(const std::string& item);
    // Every registration it took (one already listed counts once).
    int registrations() const { return registrations_; }

private:
    bool handle(const Message& call);
    std::unique_ptr<Bus> bus_;
    Answer answer_ = Answer::Take;
    int asked_ = 0;
    std::vector<Message> unanswered_;
    std::vector<std::string> items_;
    std::map<std::string, int> watches_;
    int registrations_ = 0;
};

class StandInHost {
public:
    explicit StandInHost(const std::string& address);
    Bus& bus() { return *bus_; }

    struct Pixmap {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> argb;  // as sent: network byte order
    };
    struct Properties {
        std::map<std::string, std::string> text;  // the string and object path properties
        std::vector<Pixmap> icons;                // IconPixmap
        std::string tipTitle;                     // ToolTip's title
        bool itemIsMenu = true;
        bool ok = false;
    };
    Properties properties(const std::string& item);

    struct MenuItem {
        int id = 0;
        std::string label;
        bool enabled = true;
        std::string type = "standard";
        friend bool operator==(const MenuItem&, const MenuItem&) = default;
    };
    // GetLayout(0, -1, []) of the item's Menu: its items, and the revision (0 on error).
    std::vector<MenuItem> layout(const std::string& item, unsigned* revision = nullptr);
    // AboutToShow(0): whether the host must read the layout again; nothing on error.
    std::optional<bool> aboutToShow(const std::string& item);
    // Event(id, "clicked"); an error's name, or empty.
    std::string clicked(const std::string& item, int id);
    // Activate, SecondaryActivate or ContextMenu at a point; an error's name, or empty.
    std::string press(const std::string& item, const std::string& member, int x, int y);

    // RegisteredStatusNotifierItems of the watcher on the bus, whoever it is; empty on error.
    std::vector<std::string> watcherItems();

    // Signals items sent ("NewIcon", "NewToolTip", "LayoutUpdated", ...), as they came; served
    // only while a test serves this host's bus.
    const std::vector<std::string>& signals() const { return signals_; }

private:
    std::string menuPath(const std::string& item);
    std::unique_ptr<Bus> bus_;
    std::vector<std::string> signals_;
};

}  // namespace host::dbus::testing
