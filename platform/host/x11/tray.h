// Tray icons through the freedesktop system tray protocol (XEmbed).
//
// Each icon is a small window of ours that the tray (the owner of _NET_SYSTEM_TRAY_S<screen>)
// embeds when asked with SYSTEM_TRAY_REQUEST_DOCK. Icons are kept here until removed. An icon
// counts as docked only once a tray has reparented it into its own window: a tray may take the
// request and die, or never embed at all. Every icon not docked is asked for again whenever a
// tray announces itself (MANAGER), so a tray that starts late or restarts ends with the icons
// docked. A tray that names a 32-bit visual
// (_NET_SYSTEM_TRAY_VISUAL) gets icons of that visual and blends their alpha itself; otherwise
// the icon is laid over the tray's own background (ParentRelative).
#pragma once

#include <xcb/xcb.h>

#include <vector>

#include "host/display.h"

namespace host::x11 {

class Connection;
class Pixels;

class Tray {
public:
    struct Icon {
        WindowId owner = 0;
        unsigned id = 0;
        TrayIcon icon;
        xcb_window_t window = 0;
        int width = 0;
        int height = 0;
        bool docked = false;              // embedded: inside a tray's window
        xcb_window_t askedOf = 0;         // the tray the dock request went to, until docked
        unsigned askedAt = 0;             // the sequence number from which its death counts
        xcb_visualid_t visual = 0;    // 0: the screen's own
        xcb_colormap_t colormap = 0;  // ours, for a visual of the tray's choosing
    };

    Tray(Connection& connection, Pixels& pixels) : connection_(connection), pixels_(pixels) {}

    bool add(WindowId owner, unsigned id, const TrayIcon& icon);
    bool modify(WindowId owner, unsigned id, const TrayIcon& icon);
    bool remove(WindowId owner, unsigned id);

    const Icon* byWindow(xcb_window_t window) const;
    // Whether a tray owns the screen's tray selection now.
    bool trayRuns() const { return manager() != XCB_WINDOW_NONE; }
    const Icon* find(WindowId owner, unsigned id) const;

    // A tray announced itself (a MANAGER message for our screen's selection).
    void trayAppeared();
    void configured(const xcb_configure_notify_event_t& event);
    void reparented(const xcb_reparent_notify_event_t& event);
    void destroyed(const xcb_destroy_notify_event_t& event);
    void exposed(xcb_window_t window);

private:
    Icon* mutableFind(WindowId owner, unsigned id);
    xcb_window_t manager() const;
    // The 32-bit visual a tray names in _NET_SYSTEM_TRAY_VISUAL, or 0 for the screen's own.
    xcb_visualid_t argbVisualOf(xcb_window_t tray) const;
    void create(Icon& icon, xcb_visualid_t visual);
    void destroy(Icon& icon);
    void dock(Icon& icon, xcb_window_t manager);
    void paint(const Icon& icon);

    Connection& connection_;
    Pixels& pixels_;
    std::vector<Icon> icons_;
};

}  // namespace host::x11
