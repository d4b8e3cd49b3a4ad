// Each hot key goes one way: the display's grab (a passive grab on the X root window), or, in a
// Wayland session, the desktop's GlobalShortcuts portal on the session bus. Under Wayland an X grab
// hears a key only while an X window has the focus, so the portal comes first there. Where a
// Wayland desktop has no such portal (GNOME 43), the key is grabbed on X and also offered on the
// session bus (hot_key_service_route.cpp).
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "host/desktop/desktop.h"
#include "host/portal/global_shortcuts.h"
#include "host/portal/session_type.h"

namespace host::desktop {

void Desktop::emitHotKey(const HotKey& key) {
    emit(InputEvent::hotKeyPressed(key));
}

portal::GlobalShortcuts* Desktop::hotKeyPortal() {
    if (std::exchange(portalTried_, true) || !portal::isWaylandSession()) return portal_.get();
    std::string why = "there is no session bus";
    dbus::Bus* bus = sessionBus();
    if (bus) portal_ = portal::GlobalShortcuts::open(*bus, programName_, [this](const HotKey& key) { emitHotKey(key); }, &why);
    if (!portal_) offerHotKeysOnTheBus(bus, why);
    return portal_.get();
}

HotKeyGrab Desktop::grabHotKeyFor(const HotKey& key) {
    if (portal::GlobalShortcuts* shortcuts = hotKeyPortal()) {
        std::string why;
        bool pending = false;
        const auto late = [this, key](bool bound, const std::string& why) { portalAnsweredLate(key, bound, why); };
        if (shortcuts->bind(key, &why, late, &pending)) {
            noteHotKey(key, "the desktop's portal");
            return HotKeyGrab::Taken;
        }
        if (pending) return grabUntilThePortalAnswers(key);
        noteHotKey(key, "refused by the desktop's portal (" + why + ")");
        portalRefused(key, why);
        return HotKeyGrab::HeldElsewhere;
    }
    return grabByTheDisplay(key);
}

HotKeyGrab Desktop::grabByTheDisplay(const HotKey& key) {
    const HotKeyGrab outcome = display_.grabHotKeyFor(key);
    if (outcome == HotKeyGrab::Taken) {
        grabbed_.push_back(key);
        noteHotKey(key, hotKeyService_ ? "X grab and the desktop's key binding"
                        : portal::isWaylandSession() ? "X grab (only while an X window has the focus)"
                                                     : "X grab");
    } else if (outcome == HotKeyGrab::HeldElsewhere) {
        noteHotKey(key, "refused: held by another program");
        // Windows answers FALSE and says nothing; on Linux the log and the desktop tell the user.
        const std::string name = hotKeyName(key.modifiers, key.vk);
        problem("hot key " + name, name + " does nothing",
                name + " is held by another program; it does nothing here until that program lets it go and " +
                    programName_ + " starts again");
    } else if (outcome == HotKeyGrab::NoSuchKey) {
        noteHotKey(key, "refused: the keyboard has no such key");
    }
    return outcome;
}

void Desktop::portalRefused(const HotKey& key, const std::string& why) {
    const std::string name = hotKeyName(key.modifiers, key.vk);
    problem("hot key " + name, name + " does nothing",
            "the desktop's portal did not bind " + name + " (" + why + "); it does nothing here until " + programName_ +
                " starts again");
}

// A portal that does not answer at once holds nothing up: the key is an X grab meanwhile, which
// hears it while an X window has the focus.
HotKeyGrab Desktop::grabUntilThePortalAnswers(const HotKey& key) {
    const std::string name = hotKeyName(key.modifiers, key.vk);
    std::fprintf(stderr,
                 "%s: the desktop's portal has not answered for %s within %d s; until it does, %s is an X grab, which "
                 "hears the key only while a window of an X program has the focus\n",
                 programName_.c_str(), name.c_str(), portal::GlobalShortcuts::kPromptMillis / 1000, name.c_str());
    const HotKeyGrab outcome = display_.grabHotKeyFor(key);
    const bool taken = outcome == HotKeyGrab::Taken;
    if (taken) grabbed_.push_back(key);
    noteHotKey(key, taken ? "X grab until the desktop's portal answers" : "refused: held by another program");
    return outcome;
}

// The portal's answer after all: a key it binds goes its way alone (a press is never heard twice);
// one it refuses keeps the X grab.
void Desktop::portalAnsweredLate(const HotKey& key, bool bound, const std::string& why) {
    noteHotKey(key, bound ? "the desktop's portal" : "refused by the desktop's portal (" + why + ")");
    if (!bound) return portalRefused(key, why);
    display_.releaseHotKey(key.window, key.id);
    std::erase(grabbed_, key);
    std::fprintf(stderr, "%s: the desktop's portal bound %s after all; it works everywhere now\n", programName_.c_str(),
                 hotKeyName(key.modifiers, key.vk).c_str());
}

void Desktop::releaseHotKey(WindowId window, int id) {
    if (portal_) portal_->release(window, id);
    display_.releaseHotKey(window, id);
    std::erase_if(grabbed_, [&](const HotKey& key) { return key.window == window && key.id == id; });
}

}  // namespace host::desktop
