// The display's tray icons and hot keys, as X does them: icons docked through XEmbed (tray.h),
// hot keys as passive grabs on the root window (hot_keys.h). Whether an icon or a key goes this
// way at all is the desktop layer's choice (host/desktop/).
#include "host/x11/connection.h"
#include "host/x11/hot_keys.h"
#include "host/x11/tray.h"
#include "host/x11/x11_display.h"

namespace host::x11 {

bool X11Display::addTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) {
    connection();
    return usable() && tray_->add(id, trayId, icon);
}

bool X11Display::modifyTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) {
    return usable() && tray_->modify(id, trayId, icon);
}

bool X11Display::removeTrayIcon(WindowId id, unsigned trayId) { return usable() && tray_->remove(id, trayId); }

bool X11Display::trayRuns() { return usable() && tray_->trayRuns(); }

HotKeyGrab X11Display::grabHotKeyFor(const HotKey& key) {
    connection();
    if (!usable()) return HotKeyGrab::NoDisplay;
    switch (hotKeys_->grab(key)) {
        case HotKeys::Grab::Taken:
            return HotKeyGrab::Taken;
        case HotKeys::Grab::AlreadyOurs:
            return HotKeyGrab::AlreadyOurs;
        case HotKeys::Grab::NoSuchKey:
            return HotKeyGrab::NoSuchKey;
        case HotKeys::Grab::HeldElsewhere:
            break;
    }
    // A refusal read from a connection that broke meanwhile says nothing about other programs.
    return connection_->broken() ? HotKeyGrab::NoDisplay : HotKeyGrab::HeldElsewhere;
}

void X11Display::releaseHotKey(WindowId window, int id) {
    if (usable()) hotKeys_->release(window, id);
}

}  // namespace host::x11
