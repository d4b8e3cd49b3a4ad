// Each hot key goes one way: a passive grab on the X root window, or, in a Wayland session, the
// desktop's GlobalShortcuts portal on the session bus. Under Wayland an X grab hears a key only
// while an X window has the focus, so the portal comes first there, and the grab stays the way
// of last resort, said so in the log.
#include <cstdio>
#include <string>
#include <utility>

#include "host/portal/global_shortcuts.h"
#include "host/portal/session_type.h"
#include "host/x11/connection.h"
#include "host/x11/hot_keys.h"
#include "host/x11/x11_display.h"

namespace host::x11 {

portal::GlobalShortcuts* X11Display::hotKeyPortal() {
    if (std::exchange(portalTried_, true) || !portal::isWaylandSession()) return portal_.get();
    std::string why = "there is no session bus";
    if (dbus::Bus* bus = sessionBus()) {
        portal_ = portal::GlobalShortcuts::open(*bus, programName_, [this](const HotKey& key) {
            InputEvent press;
            press.kind = InputEvent::Kind::HotKey;
            press.window = key.window;
            press.hotKey = key;
            emit(press);
        }, &why);
    }
    if (!portal_) {
        std::fprintf(stderr,
                     "%s: this is a Wayland session and %s, so hot keys are X grabs, which hear a key only while "
                     "a window of an X program has the focus. A desktop whose portal offers global shortcuts "
                     "(KDE Plasma 5.27 or later) makes them work everywhere; on GNOME, run 'harnolt-prefix install' "
                     "again to add the desktop shortcut that reaches %s\n",
                     programName_.c_str(), why.c_str(), programName_.c_str());
    }
    return portal_.get();
}

bool X11Display::grabHotKey(const HotKey& key) {
    connection();
    if (!usable()) return false;
    if (portal::GlobalShortcuts* shortcuts = hotKeyPortal()) {
        std::string why;
        if (shortcuts->bind(key, &why)) return true;
        std::fprintf(stderr, "%s: the desktop's portal did not bind %s (%s); it does nothing here until %s starts again\n",
                     programName_.c_str(), hotKeyName(key.modifiers, key.vk).c_str(), why.c_str(),
                     programName_.c_str());
        return false;
    }
    const HotKeys::Grab outcome = hotKeys_->grab(key);
    if (outcome == HotKeys::Grab::HeldElsewhere && !connection_->broken()) {
        // Windows answers FALSE and says nothing; on Linux the log is where a user can learn why.
        std::fprintf(stderr, "%s: %s is held by another program; it does nothing here until that program lets it go and %s starts again\n",
                     programName_.c_str(), hotKeyName(key.modifiers, key.vk).c_str(), programName_.c_str());
    }
    return outcome == HotKeys::Grab::Taken;
}

void X11Display::releaseHotKey(WindowId window, int id) {
    if (portal_) portal_->release(window, id);
    if (usable()) hotKeys_->release(window, id);
}

}  // namespace host::x11
