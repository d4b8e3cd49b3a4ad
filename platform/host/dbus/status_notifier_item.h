// One tray icon as a StatusNotifierItem: its own connection to the session bus, the name
// org.freedesktop.StatusNotifierItem-PID-N, the item at /StatusNotifierItem and its menu
// (dbus_menu.h) at /StatusNotifierItem/Menu, registered with the StatusNotifierWatcher
// (watcher_registration.h) as long as it lives.
//
// A connection of its own per icon: each item owns its name, and the object path hosts look for
// is the same for every item. Dropping the object closes the connection, which is how hosts
// learn that the icon is gone (the watcher follows the name).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/dbus/bus.h"
#include "host/dbus/dbus_menu.h"
#include "host/dbus/watcher_registration.h"
#include "host/display.h"

namespace host::dbus {

// The pixels as IconPixmap carries them: ARGB32, each pixel's bytes in network order.
std::vector<std::uint8_t> argb32NetworkOrder(const Image& image);

class StatusNotifierItem {
public:
    struct Look {
        std::string id;     // the program's name
        std::string title;  // UTF-8
        std::string tip;    // UTF-8
        std::vector<Image> images;
    };
    // A host's click: button 1 Activate, 2 SecondaryActivate, 3 ContextMenu, at a screen point.
    using Clicked = std::function<void(int button, Point at)>;

    // Takes the name and exports the objects; register() then tells the watcher. The clock is the
    // registration's (watcher_registration.h).
    StatusNotifierItem(std::unique_ptr<Bus> bus, int number, Look look, Clicked clicked, DBusMenu::Source menu,
                       WatcherRegistration::Clock clock = monotonicMillis);
    ~StatusNotifierItem();

    const std::string& name() const { return name_; }
    bool ownsName() const { return ownsName_; }
    Bus& bus() { return *bus_; }
    DBusMenu& menu() { return *menu_; }
    // RegisterStatusNotifierItem with the watcher, and again when it drops the item; its answer
    // comes later (registered(), and `done`, at each answer): taken only by a watcher of this
    // program's own user that answers within kRegisterMillis; why not in its words.
    using Registered = WatcherRegistration::Answered;
    void registerWithWatcher(Registered done = {});
    static constexpr int kRegisterMillis = WatcherRegistration::kRegisterMillis;
    bool registered() const { return registration_.registered(); }
    const WatcherRegistration& registration() const { return registration_; }
    // A new look: NewIcon, NewToolTip and NewTitle for what changed.
    void setLook(Look look);

private:
    bool handle(const Message& call);

    std::unique_ptr<Bus> bus_;
    std::string name_;
    bool ownsName_ = false;
    Look look_;
    Clicked clicked_;
    std::unique_ptr<DBusMenu> menu_;
    WatcherRegistration registration_;
};

}  // namespace host::dbus
