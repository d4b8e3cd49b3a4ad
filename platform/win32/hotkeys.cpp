// Global hot keys: a registration grabs the key on the display, which keeps the key and hands
// it back with each press; a press posts WM_HOTKEY. This side knows only which identifiers are
// registered, to refuse one twice and to give them all back when the process ends.
#include "win32/hotkeys.h"

#include "win32api/errors.h"
#include "win32/message_queue.h"
#include "win32/session.h"
#include "win32/window_calls.h"

namespace win32 {
namespace {

HotKeyGrabs& hotKeys() { return session().hotKeys(); }

constexpr UINT modifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

}  // namespace

void deliverHotKey(const host::HotKey& key) {
    // A press the display read before the key was released is dropped with the registration.
    if (!hotKeys().registered.count({key.window, key.id})) return;
    postMessage(HWND(key.window), WM_HOTKEY, static_cast<WPARAM>(key.id),
                MAKELPARAM(WORD(key.modifiers), WORD(key.vk)));
}

}  // namespace win32

using namespace win32;

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT vk) {
    session().journal().call("RegisterHotKey", window, id, modifiers, Hex{vk});
    if (window && !windowOf(window)) return FALSE;
    auto& state = hotKeys();
    const host::HotKey key{window.value, id, modifiers & modifierMask, vk};
    if (state.registered.count({key.window, id}) || !state.display.grabHotKey(key)) {
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    state.registered.insert({key.window, id});
    return TRUE;
}

BOOL UnregisterHotKey(HWND window, int id) {
    session().journal().call("UnregisterHotKey", window, id);
    auto& state = hotKeys();
    if (!state.registered.erase({window.value, id})) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    state.display.releaseHotKey(window.value, id);
    return TRUE;
}
