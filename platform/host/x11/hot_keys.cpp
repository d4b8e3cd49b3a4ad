#include "host/x11/hot_keys.h"

#include <algorithm>

#include "host/x11/connection.h"
#include "host/x11/keyboard_map.h"

namespace host::x11 {
namespace {

constexpr uint16_t kModifierBits =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

}  // namespace

std::vector<uint16_t> HotKeys::lockVariants() {
    const uint16_t locks = keyboard_.lockMasks();
    std::vector<uint16_t> variants;
    for (uint16_t subset = locks;; subset = static_cast<uint16_t>((subset - 1) & locks)) {
        variants.push_back(subset);
        if (subset == 0) break;
    }
    return variants;
}

bool HotKeys::grabKeycodes(const std::vector<xcb_keycode_t>& keycodes, uint16_t mask) {
    xcb_connection_t* c = connection_.get();
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : keycodes)
        for (uint16_t locks : lockVariants())
            cookies.push_back(xcb_grab_key_checked(c, 1, connection_.root(), mask | locks, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies) {
        Owned<xcb_generic_error_t> error{xcb_request_check(c, cookie)};
        if (error) refused = true;
    }
    // A lost connection answers every check with no error.
    refused = refused || connection_.broken();
    if (refused) {
        ungrabKeycodes(keycodes, mask);
        xcb_flush(c);  // the combination is free for its holder's neighbours at once
    }
    return !refused;
}

void HotKeys::ungrabKeycodes(const std::vector<xcb_keycode_t>& keycodes, uint16_t mask) {
    for (xcb_keycode_t keycode : keycodes)
        for (uint16_t locks : lockVariants())
            xcb_ungrab_key(connection_.get(), keycode, connection_.root(), mask | locks);
}

bool HotKeys::grab(WindowId window, unsigned modifiers, unsigned vk) {
    const bool taken = std::any_of(bindings_.begin(), bindings_.end(), [&](const Binding& b) {
        return b.modifiers == modifiers && b.vk == vk;
    });
    if (taken) return false;
    Binding binding{window, modifiers, vk, keyboard_.keycodesOf(vk)};
    if (binding.keycodes.empty() || !grabKeycodes(binding.keycodes, modifierMaskOf(modifiers)))
        return false;
    bindings_.push_back(std::move(binding));
    return true;
}

void HotKeys::release(WindowId window, unsigned modifiers, unsigned vk) {
    auto it = std::find_if(bindings_.begin(), bindings_.end(), [&](const Binding& b) {
        return b.window == window && b.modifiers == modifiers && b.vk == vk;
    });
    if (it == bindings_.end()) return;
    ungrabKeycodes(it->keycodes, modifierMaskOf(modifiers));
    bindings_.erase(it);
}

std::optional<InputEvent> HotKeys::pressed(const xcb_key_press_event_t& event) {
    const uint16_t mask = event.state & kModifierBits;
    for (const Binding& b : bindings_) {
        const bool keyMatches =
            std::find(b.keycodes.begin(), b.keycodes.end(), event.detail) != b.keycodes.end();
        if (!keyMatches || modifierMaskOf(b.modifiers) != mask) continue;
        InputEvent hotKey;
        hotKey.kind = InputEvent::Kind::HotKey;
        hotKey.window = b.window;
        hotKey.vk = b.vk;
        hotKey.modifiers = b.modifiers;
        return hotKey;
    }
    return std::nullopt;
}

void HotKeys::regrabAll() {
    // The lock variants may have moved with the map too: drop every grab of the old keycodes.
    for (Binding& b : bindings_)
        for (xcb_keycode_t keycode : b.keycodes)
            xcb_ungrab_key(connection_.get(), keycode, connection_.root(), XCB_MOD_MASK_ANY);
    for (Binding& b : bindings_) {
        b.keycodes = keyboard_.keycodesOf(b.vk);
        grabKeycodes(b.keycodes, modifierMaskOf(b.modifiers));
    }
}

}  // namespace host::x11
