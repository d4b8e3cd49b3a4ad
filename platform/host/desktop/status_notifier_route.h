// The tray route over the bus: tray icons as StatusNotifierItems, while a StatusNotifierWatcher is
// on the session bus; the display docks them through XEmbed otherwise (tray_routes.cpp chooses),
// never both ways at once. A watcher that
// does not take an item (refuses it, runs as another user, or does not answer within
// StatusNotifierItem::kRegisterMillis) counts as none: the icons dock through XEmbed until
// another watcher takes the name, which is then asked again.
//
// The menu. A host shows the item's menu itself, over dbusmenu, but the menu belongs to the
// program: it exists only while the program's tray callback has it open in TrackPopupMenu. So
// the display gets it from the program the way a user would, with clicks the program cannot
// tell from the user's:
//
//   host: AboutToShow / GetLayout         the kept call waits (dbus_menu.h)
//   display: a right click on the icon    → the program's tray callback (WM_TRAYICON) posts
//                                           WM_SHOWTRAYMENU → TrackPopupMenu opens its window
//   display: that popup is "mirrored"     windowCreated: no X window, no grab; once drawn, the
//                                           menu's model (its items, typed) answers the kept calls
//   display: Escape to the popup          → TrackPopupMenu returns without a choice
//   host: Event(id, "clicked")            → the same right click, and once the program's menu
//                                           is open, a left click on item id's label → the
//                                           program's own menu chooses it: WM_COMMAND
//                                           (Disable1Click, Close1Click) as in the menu on X
//   display: that menu closes                → LayoutUpdated: the hosts read the captions the
//                                           choice changed (items read before it are stale)
//
// The program's menu is open only for the moment between those clicks, so it never waits in
// TrackPopupMenu for a host that may never say the menu closed. A program that opens no menu
// within a few seconds has the waiting hosts answered with the last copy. Activate,
// SecondaryActivate and ContextMenu are the left, middle and right click on an XEmbed icon:
// button down and up on the icon, at the point the host gives.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/dbus/status_notifier_item.h"
#include "host/display.h"
#include "host/event_loop.h"

namespace host::desktop {

class StatusNotifierRoute {
public:
    struct Hooks {
        std::function<void(const InputEvent&)> emit;       // input for the program
        std::function<std::string(WindowId)> titleOf;      // UTF-8 title of the icon's window
        std::function<Point()> pointer;
        std::function<Millis()> now;                       // the display's clock
        std::function<void(bool present)> watcherChanged;  // move the icons between protocols
        MenuSource menuOf;                                 // the mirrored menu's items
    };
    // The items' own connections wait in the loop.
    StatusNotifierRoute(std::string programName, dbus::Bus& bus, EventLoop& loop, Hooks hooks);
    ~StatusNotifierRoute();

    // A watcher is there that has not failed to take an item.
    bool watcherPresent() const { return present_; }
    // An item for the icon (again: a new look); false when it could not take its name.
    bool add(WindowId owner, unsigned id, const TrayIcon& icon);
    bool remove(WindowId owner, unsigned id);
    void removeAll();
    // The item's bus name, empty when the icon has none (for tests and diagnostics).
    std::string itemName(WindowId owner, unsigned id) const;

    // The deadline of a menu the program owes (on the display's clock), and what is done when it
    // has passed: the waiting hosts get what is known.
    std::optional<Millis> deadline() const;
    void deadlinePassed(Millis now);

    // The program's popup menus: one opened for a host is claimed and never shown on X.
    bool claimPopup(WindowId window, const WindowInfo& info);
    bool mirrors(WindowId window) const { return window != 0 && window == mirrored_; }
    void popupPresented(WindowId window);  // drawn: its items can be read
    void popupDestroyed(WindowId window);

private:
    struct Icon {
        WindowId owner = 0;
        unsigned id = 0;
        std::unique_ptr<dbus::StatusNotifierItem> item;
    };
    // The program's menu, wanted for a host: its items (chosen < 0) or one of them chosen.
    struct MenuRequest {
        WindowId owner = 0;
        unsigned id = 0;
        int chosen = -1;
        std::optional<Millis> deadline;  // set once the click is made
    };

    Icon* find(WindowId owner, unsigned id);
    dbus::StatusNotifierItem::Look lookOf(WindowId owner, const TrayIcon& icon) const;
    void click(WindowId owner, unsigned id, int button, Point at, WindowId window = 0);
    void key(WindowId window, unsigned vk);
    void want(WindowId owner, unsigned id, int chosen);
    void startNext();
    void finishRequest();
    void setPresent(bool present);
    void watcherOwnerChanged(const std::string& owner);
    void registrationAnswered(bool taken, const std::string& why);
    void fallBackIfDue();
    void prepareWait(std::vector<pollfd>& fds, std::optional<Millis>& deadline);
    void afterWait(const std::vector<pollfd>& fds);

    std::string programName_;
    dbus::Bus& bus_;
    EventLoop& loop_;
    int loopSource_ = 0;
    Hooks hooks_;
    bool present_ = false;
    std::string watcherOwner_;   // the watcher's unique name, empty when none
    std::string refusedOwner_;   // the watcher that did not take an item, while it stays
    bool fallbackDue_ = false;   // carried out once no item's connection is dispatching
    int watch_ = 0;
    int nextNumber_ = 1;
    std::vector<Icon> icons_;
    std::deque<MenuRequest> requests_;
    WindowId mirrored_ = 0;
    bool acted_ = false;
};

}  // namespace host::desktop
