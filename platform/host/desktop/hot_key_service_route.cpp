// The hot key route for a Wayland desktop with no GlobalShortcuts portal (GNOME 43): the key stays
// the display's grab and is also offered on the session bus (portal/hot_key_service.h), where a
// key binding of the desktop itself (added by harnolt-prefix install on GNOME) hands its presses
// in; the log says how to get one.
#include <cstdio>
#include <string>
#include <utility>

#include "host/desktop/desktop.h"
#include "host/portal/hot_key_service.h"

namespace host::desktop {

void Desktop::offerHotKeyService(std::string busName, std::string bindCommand) {
    hotKeyServiceName_ = std::move(busName);
    hotKeyBindCommand_ = std::move(bindCommand);
}

// The X grab stays (it hears the key while an X window has the focus); the bus hears the
// desktop's binding everywhere else. Which of the two a press came by, it is the same key.
void Desktop::offerHotKeysOnTheBus(dbus::Bus* bus, const std::string& whyNoPortal) {
    const char* program = programName_.c_str();
    std::string why = "no bus name was given for it";
    if (bus && !hotKeyServiceName_.empty()) {
        hotKeyService_ = portal::HotKeyService::offer(
            *bus, hotKeyServiceName_,
            [this](unsigned modifiers, unsigned vk) { return heldKey(modifiers, vk); },
            [this](const HotKey& key) { emitHotKey(key); }, &why);
    }
    if (hotKeyService_) {
        std::fprintf(stderr,
                     "%s: this is a Wayland session and %s, so a hot key works everywhere only as a key binding of the "
                     "desktop that runs: %s ('harnolt-prefix install' adds it on GNOME, under Settings, Keyboard, "
                     "Custom Shortcuts; on another desktop add it in its keyboard settings); without one it works only "
                     "while a window of an X program has the focus. It works everywhere by itself in an X11 session "
                     "(such as \"GNOME on Xorg\" at log-in) or on a desktop whose portal offers global shortcuts (KDE "
                     "Plasma 5.27 or later)\n",
                     program, whyNoPortal.c_str(), hotKeyBindCommand_.c_str());
        return;
    }
    const std::string unreachable =
        bus ? ", and a key binding of the desktop cannot reach " + programName_ + " (" + why + ")" : std::string();
    // No route reaches the key outside X windows: the user is told as of any key that does nothing.
    problem("hot key route", "its hot key works only in X programs' windows",
            "this is a Wayland session and " + whyNoPortal + unreachable +
                ", so its hot key is an X grab, which hears the key only while a window of an X program has the "
                "focus; it works everywhere in an X11 session (such as \"GNOME on Xorg\" at log-in) or on a desktop "
                "whose portal offers global shortcuts (KDE Plasma 5.27 or later)");
}

std::optional<HotKey> Desktop::heldKey(unsigned modifiers, unsigned vk) const {
    for (const HotKey& key : grabbed_)
        if (key.modifiers == modifiers && key.vk == vk) return key;
    return std::nullopt;
}

}  // namespace host::desktop
