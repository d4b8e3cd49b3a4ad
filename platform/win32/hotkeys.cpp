// Global hot keys (hotkeys.h).
#include "win32/hotkeys.h"

#include <algorithm>
#include <vector>

#include "win32/errors.h"
#include "win32/session.h"
#include "win32/windows.h"

namespace win32 {
namespace {

struct HotKey {
    HWND window;
    int id = 0;
    UINT modifiers = 0;
    UINT vk = 0;
};

struct HotKeyState {
    host::Display* display = nullptr;
    std::vector<HotKey> keys;
    // A process that ends gives its keys back.
    ~HotKeyState() {
        for (auto& k : keys) display->releaseHotKey(k.window.value, k.modifiers, k.vk);
    }
};

HotKeyState& hotKeys() {
    auto& state = session().state<HotKeyState>();
    state.display = &session().display();
    return state;
}

constexpr UINT modifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

}  // namespace

void deliverHotKey(HWND window, UINT modifiers, UINT vk) {
    for (auto& k : hotKeys().keys) {
        if (k.window == window && k.modifiers == (modifiers & modifierMask) && k.vk == vk) {
            postMessage(k.window, WM_HOTKEY, static_cast<WPARAM>(k.id), MAKELPARAM(WORD(k.modifiers), WORD(k.vk)));
            return;
        }
    }
}

}  // namespace win32

using namespace win32;

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT vk) {
    session().journal().call("RegisterHotKey", window, id, modifiers, Hex{vk});
    if (window && !windowOf(window)) return FALSE;
    auto& keys = hotKeys().keys;
    UINT mods = modifiers & modifierMask;
    bool taken = std::any_of(keys.begin(), keys.end(), [&](const HotKey& k) {
        return (k.window == window && k.id == id) || (k.modifiers == mods && k.vk == vk);
    });
    if (taken || !session().display().grabHotKey(window.value, mods, vk)) {
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    keys.push_back(HotKey{window, id, mods, vk});
    return TRUE;
}

BOOL UnregisterHotKey(HWND window, int id) {
    session().journal().call("UnregisterHotKey", window, id);
    auto& keys = hotKeys().keys;
    auto found = std::find_if(keys.begin(), keys.end(),
                              [&](const HotKey& k) { return k.window == window && k.id == id; });
    if (found == keys.end()) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    session().display().releaseHotKey(window.value, found->modifiers, found->vk);
    keys.erase(found);
    return TRUE;
}
