// Each hot key goes one way: a passive grab on the X root window, or, in a Wayland session, the
// desktop's GlobalShortcuts portal on the session bus. Under Wayland an X grab hears a key only
// while an X window has the focus, so the portal comes first there. Where a Wayland desktop has
// no such portal (GNOME 43), the key is grabbed on X and also offered on the session bus, where a
// key binding of the desktop itself (added by harnolt-prefix install on GNOME) hands its presses
// in; the log says how to get one.
#include <cstdio>
#include <string>
#include <utility>

#include "host/portal/global_shortcuts.h"
#include "host/portal/hot_key_service.h"
#include "host/portal/session_type.h"
#include "host/x11/connection.h"
#include "host/x11/hot_keys.h"
#include "host/x11/x11_display.h"

namespace host::x11 {

void X11Display::offerHotKeyService(std::string busName, std::string bindCommand) {
    hotKeyServiceName_ = std::move(busName);
    hotKeyBindCommand_ = std::move(bindCommand);
}

void X11Display::emitHotKey(const HotKey& key) {
    emit(InputEvent::hotKeyPressed(key));
}

portal::GlobalShortcuts* X11Display::hotKeyPortal() {
    if (std::exchange(portalTried_, true) || !portal::isWaylandSession()) return portal_.get();
    std::string why = "there is no session bus";
    dbus::Bus* bus = sessionBus();
    if (bus) portal_ = portal::GlobalShortcuts::open(*bus, programName_, [this](const HotKey& key) { emitHotKey(key); }, &why);
    if (!portal_) offerHotKeysOnTheBus(bus, why);
    return portal_.get();
}

// The X grab stays (it hears the key while an X window has the focus); the bus hears the
// desktop's binding everywhere else. Which of the two a press came by, it is the same key.
void X11Display::offerHotKeysOnTheBus(dbus::Bus* bus, const std::string& whyNoPortal) {
    const char* program = programName_.c_str();
    std::string why = "no bus name was given for it";
    if (bus && !hotKeyServiceName_.empty()) {
        hotKeyService_ = portal::HotKeyService::offer(
            *bus, hotKeyServiceName_,
            [this](unsigned modifiers, unsigned vk) {
                return usable() ? hotKeys_->find(modifiers, vk) : std::nullopt;
            },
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

bool X11Display::grabHotKey(const HotKey& key) {
    connection();
    if (!usable()) return false;
    if (portal::GlobalShortcuts* shortcuts = hotKeyPortal()) {
        std::string why;
        bool pending = false;
        const auto late = [this, key](bool bound, const std::string& why) { portalAnsweredLate(key, bound, why); };
        if (shortcuts->bind(key, &why, late, &pending)) {
            noteHotKey(key, "the desktop's portal");
            return true;
        }
        if (pending) return grabUntilThePortalAnswers(key);
        noteHotKey(key, "refused by the desktop's portal (" + why + ")");
        portalRefused(key, why);
        return false;
    }
    const HotKeys::Grab outcome = hotKeys_->grab(key);
    if (outcome == HotKeys::Grab::Taken)
        noteHotKey(key, hotKeyService_ ? "X grab and the desktop's key binding"
                        : portal::isWaylandSession() ? "X grab (only while an X window has the focus)"
                                                     : "X grab");
    else if (outcome == HotKeys::Grab::HeldElsewhere)
        noteHotKey(key, "refused: held by another program");
    else if (outcome == HotKeys::Grab::NoSuchKey)
        noteHotKey(key, "refused: the keyboard has no such key");
    if (outcome == HotKeys::Grab::HeldElsewhere && !connection_->broken()) {
        // Windows answers FALSE and says nothing; on Linux the log and the desktop tell the user.
        const std::string name = hotKeyName(key.modifiers, key.vk);
        problem("hot key " + name, name + " does nothing",
                name + " is held by another program; it does nothing here until that program lets it go and " +
                    programName_ + " starts again");
    }
    return outcome == HotKeys::Grab::Taken;
}

void X11Display::portalRefused(const HotKey& key, const std::string& why) {
    const std::string name = hotKeyName(key.modifiers, key.vk);
    problem("hot key " + name, name + " does nothing",
            "the desktop's portal did not bind " + name + " (" + why + "); it does nothing here until " + programName_ +
                " starts again");
}

// A portal that does not answer at once holds nothing up: the key is an X grab meanwhile, which
// hears it while an X window has the focus.
bool X11Display::grabUntilThePortalAnswers(const HotKey& key) {
    const std::string name = hotKeyName(key.modifiers, key.vk);
    std::fprintf(stderr,
                 "%s: the desktop's portal has not answered for %s within %d s; until it does, %s is an X grab, which "
                 "hears the key only while a window of an X program has the focus\n",
                 programName_.c_str(), name.c_str(), portal::GlobalShortcuts::kPromptMillis / 1000, name.c_str());
    const bool taken = hotKeys_->grab(key) == HotKeys::Grab::Taken;
    noteHotKey(key, taken ? "X grab until the desktop's portal answers" : "refused: held by another program");
    return taken;
}

// The portal's answer after all: a key it binds goes its way alone (a press is never heard twice);
// one it refuses keeps the X grab.
void X11Display::portalAnsweredLate(const HotKey& key, bool bound, const std::string& why) {
    noteHotKey(key, bound ? "the desktop's portal" : "refused by the desktop's portal (" + why + ")");
    if (!bound) return portalRefused(key, why);
    if (usable()) hotKeys_->release(key.window, key.id);
    std::fprintf(stderr, "%s: the desktop's portal bound %s after all; it works everywhere now\n", programName_.c_str(),
                 hotKeyName(key.modifiers, key.vk).c_str());
}

void X11Display::releaseHotKey(WindowId window, int id) {
    if (portal_) portal_->release(window, id);
    if (usable()) hotKeys_->release(window, id);
}

}  // namespace host::x11
