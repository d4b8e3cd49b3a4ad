#include "host/x11/hot_keys.h"

#include <algorithm>

#include "host/x11/connection.h"
#include "host/x11/keyboard_map.h"

namespace host::x11 {
namespace {

// Lock bits are left out on purpose: with Caps Lock on, Ctrl+F12 arrives with Control and Lock in
// its state, and an exact comparison would miss it.
constexpr uint16_t kModifierBits =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

}  // namespace

std::vector<HotKeys::Combination> HotKeys::combinations(const Binding& binding) {
    const uint16_t mask = modifierMaskOf(binding.key.modifiers);
    std::vector<Combination> out;
    for (xcb_keycode_t keycode : binding.keycodes) {
        // Walks all subsets of the lock bits downwards. Locks of 0x12 give 0x12, 0x10, 0x02 and 0,
        // so each keycode gets four masks. The break has to follow the push for 0, since 0 - 1
        // would wrap and start over.
        for (uint16_t subset = binding.locks;; subset = static_cast<uint16_t>((subset - 1) & binding.locks)) {
            out.push_back({keycode, static_cast<uint16_t>(mask | subset)});
            if (subset == 0) break;
        }
    }
    return out;
}

bool HotKeys::grabAll(const std::vector<Combination>& wanted) {
    xcb_connection_t* c = connection_.get();
    std::vector<xcb_void_cookie_t> cookies;
    for (const Combination& combination : wanted)
        cookies.push_back(xcb_grab_key_checked(c, 1, connection_.root(), combination.mask, combination.keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    // Goes on after a refusal, because the error of an unchecked cookie would stay stored in the
    // connection.
    for (xcb_void_cookie_t cookie : cookies) {
        Owned<xcb_generic_error_t> error{xcb_request_check(c, cookie)};
        if (error) refused = true;
    }
    // A lost connection answers every check with no error.
    return !refused && !connection_.broken();
}

void HotKeys::ungrabAll(const std::vector<Combination>& combinations) {
    for (const Combination& combination : combinations)
        xcb_ungrab_key(connection_.get(), combination.keycode, connection_.root(), combination.mask);
    xcb_flush(connection_.get());  // the combinations are free for other clients at once
}

std::optional<HotKey> HotKeys::find(unsigned modifiers, unsigned vk) const {
    for (const Binding& binding : bindings_)
        if (binding.key.modifiers == modifiers && binding.key.vk == vk) return binding.key;
    return std::nullopt;
}

HotKeys::Grab HotKeys::grab(const HotKey& key) {
    // Window and id play no part: the same key for another window is refused too. The server would
    // not refuse it, as a client may repeat its own grab.
    const bool ours = std::any_of(bindings_.begin(), bindings_.end(), [&](const Binding& b) {
        return b.key.modifiers == key.modifiers && b.key.vk == key.vk;
    });
    if (ours) return Grab::AlreadyOurs;
    Binding binding{key, keyboard_.keycodesOf(key.vk), keyboard_.lockMasks()};
    if (binding.keycodes.empty()) return Grab::NoSuchKey;
    const std::vector<Combination> wanted = combinations(binding);
    if (!grabAll(wanted)) {
        // An ungrab touches this client's grabs only, so a combination held by another program
        // stays with it.
        ungrabAll(wanted);  // all or nothing
        return Grab::HeldElsewhere;
    }
    bindings_.push_back(std::move(binding));
    return Grab::Taken;
}

void HotKeys::release(WindowId window, int id) {
    auto it = std::find_if(bindings_.begin(), bindings_.end(),
                           [&](const Binding& b) { return b.key.window == window && b.key.id == id; });
    // releaseHotKey calls this for keys bound through the portal as well, so an unknown pair is
    // normal.
    if (it == bindings_.end()) return;
    ungrabAll(combinations(*it));
    bindings_.erase(it);
}

std::optional<InputEvent> HotKeys::pressed(const xcb_key_press_event_t& event) {
    const uint16_t mask = event.state & kModifierBits;
    for (const Binding& b : bindings_) {
        const bool keyMatches =
            std::find(b.keycodes.begin(), b.keycodes.end(), event.detail) != b.keycodes.end();
        if (!keyMatches || modifierMaskOf(b.key.modifiers) != mask) continue;
        return InputEvent::hotKeyPressed(b.key);
    }
    return std::nullopt;
}

void HotKeys::regrabAll() {
    for (Binding& binding : bindings_) {
        // Must be taken before the two fields change, as it is the record of what was grabbed so
        // far.
        const std::vector<Combination> before = combinations(binding);
        binding.keycodes = keyboard_.keycodesOf(binding.key.vk);
        binding.locks = keyboard_.lockMasks();
        const std::vector<Combination> after = combinations(binding);
        if (after == before) continue;
        grabAll(after);
        // Combinations in both lists stay out, or the ungrab would take away grabs that are still
        // wanted.
        std::vector<Combination> dropped;
        for (const Combination& old : before)
            if (std::find(after.begin(), after.end(), old) == after.end()) dropped.push_back(old);
        ungrabAll(dropped);
    }
}

}  // namespace host::x11
