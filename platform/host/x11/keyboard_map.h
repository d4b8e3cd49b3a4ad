// Virtual keys as Windows names them, and the X keyboard map behind them: which keycodes make a
// virtual key, which modifier bit Num Lock sits on. Loaded on first use, refreshed on
// MappingNotify.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <vector>

namespace host::x11 {

class Connection;

// The keysym a virtual key makes without Shift (0 for a key this display cannot name), and back.
xcb_keysym_t keysymOfVirtualKey(unsigned vk);
unsigned virtualKeyOfKeysym(xcb_keysym_t keysym);

// RegisterHotKey's modifier bits (Alt, Control, Shift, Win) as X modifier masks, and back.
uint16_t modifierMaskOf(unsigned modifiers);
unsigned modifiersOfState(uint16_t state);

class KeyboardMap {
public:
    explicit KeyboardMap(Connection& connection) : connection_(connection) {}
    ~KeyboardMap();
    KeyboardMap(const KeyboardMap&) = delete;
    KeyboardMap& operator=(const KeyboardMap&) = delete;

    std::vector<xcb_keycode_t> keycodesOf(unsigned vk);
    unsigned virtualKeyOf(xcb_keycode_t keycode);
    // Lock modifiers a grab must be made with and a press judged without: Caps Lock and the
    // modifier Num Lock is on in this keyboard map.
    uint16_t lockMasks();
    // Forgets what changed; answers whether the keyboard (not just the pointer) map changed.
    bool refresh(xcb_mapping_notify_event_t* event);
    // Forgets the whole map: it is read again when next asked.
    void forget();

private:
    void load();
    Connection& connection_;
    xcb_key_symbols_t* symbols_ = nullptr;
    uint16_t numLockMask_ = 0;
};

}  // namespace host::x11
