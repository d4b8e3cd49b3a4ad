#include "host/x11/keyboard_map.h"

#include <X11/keysym.h>

#include <algorithm>
#include <iterator>

#include "host/display.h"
#include "host/x11/connection.h"

namespace host::x11 {
namespace {

struct NamedKey {
    unsigned vk;
    xcb_keysym_t keysym;
};

// Read in both directions, so each virtual key and each keysym stands here once. Further keysyms
// for a key belong in kAliases, which is read only towards the virtual key: 0x10 gives XK_Shift_L,
// but XK_Shift_R gives 0x10 too.
constexpr NamedKey kNamedKeys[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab},        {0x0D, XK_Return},      {0x10, XK_Shift_L},
    {0x11, XK_Control_L}, {0x12, XK_Alt_L},      {0x13, XK_Pause},       {0x14, XK_Caps_Lock},
    {0x1B, XK_Escape},    {0x20, XK_space},      {0x21, XK_Prior},       {0x22, XK_Next},
    {0x23, XK_End},       {0x24, XK_Home},       {0x25, XK_Left},        {0x26, XK_Up},
    {0x27, XK_Right},     {0x28, XK_Down},       {0x2C, XK_Print},       {0x2D, XK_Insert},
    {0x2E, XK_Delete},    {0x5B, XK_Super_L},    {0x5C, XK_Super_R},     {0x5D, XK_Menu},
    {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},   {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal},
    {0x6F, XK_KP_Divide}, {0x90, XK_Num_Lock},   {0x91, XK_Scroll_Lock}, {0xBA, XK_semicolon},
    {0xBB, XK_equal},     {0xBC, XK_comma},      {0xBD, XK_minus},       {0xBE, XK_period},
    {0xBF, XK_slash},     {0xC0, XK_grave},      {0xDB, XK_bracketleft}, {0xDC, XK_backslash},
    {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
};

// Keysyms that make the same virtual key as a named one.
constexpr NamedKey kAliases[] = {
    {0x10, XK_Shift_R}, {0x11, XK_Control_R}, {0x12, XK_Alt_R},
    {0x12, XK_Meta_L},  {0x12, XK_ISO_Level3_Shift}, {0x0D, XK_KP_Enter},
    {0x09, XK_ISO_Left_Tab},
};

}  // namespace

// The ranges run in parallel: 0x7B is 0x70 + 11, so it gives XK_F1 + 11, which is F12. The answer
// 0 means no keysym is known; it becomes an empty keycode list and, in HotKeys::grab, NoSuchKey.
xcb_keysym_t keysymOfVirtualKey(unsigned vk) {
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
    for (const NamedKey& key : kNamedKeys)
        if (key.vk == vk) return key.keysym;
    return 0;
}

unsigned virtualKeyOfKeysym(xcb_keysym_t keysym) {
    // Both cases of a letter give the same key: XK_n and XK_N are both 'N'.
    if (keysym >= XK_a && keysym <= XK_z) return 'A' + (keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z) return 'A' + (keysym - XK_A);
    if (keysym >= XK_0 && keysym <= XK_9) return '0' + (keysym - XK_0);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return 0x60 + (keysym - XK_KP_0);
    if (keysym >= XK_F1 && keysym <= XK_F24) return 0x70 + (keysym - XK_F1);
    for (const NamedKey& key : kNamedKeys)
        if (key.keysym == keysym) return key.vk;
    for (const NamedKey& key : kAliases)
        if (key.keysym == keysym) return key.vk;
    return 0;
}

// Alt is taken to be Mod1 and Win to be Mod4, without asking the server. modifiersOfState and
// kModifierBits in hot_keys.cpp rest on the same choice and must change with it.
uint16_t modifierMaskOf(unsigned modifiers) {
    uint16_t mask = 0;
    if (modifiers & ModAlt) mask |= XCB_MOD_MASK_1;
    if (modifiers & ModControl) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & ModShift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & ModWin) mask |= XCB_MOD_MASK_4;
    return mask;
}

// Lock and button bits are dropped: a state of 0x14, Control with Mod2, gives just ModControl.
unsigned modifiersOfState(uint16_t state) {
    unsigned modifiers = 0;
    if (state & XCB_MOD_MASK_1) modifiers |= ModAlt;
    if (state & XCB_MOD_MASK_CONTROL) modifiers |= ModControl;
    if (state & XCB_MOD_MASK_SHIFT) modifiers |= ModShift;
    if (state & XCB_MOD_MASK_4) modifiers |= ModWin;
    return modifiers;
}

KeyboardMap::~KeyboardMap() {
    if (symbols_) xcb_key_symbols_free(symbols_);
}

void KeyboardMap::load() {
    if (symbols_) return;
    xcb_connection_t* c = connection_.get();
    symbols_ = xcb_key_symbols_alloc(c);
    // Cleared first, so a map without Num Lock does not keep the mask of the one before.
    numLockMask_ = 0;
    Owned<xcb_keycode_t> numLockCodes{xcb_key_symbols_get_keycode(symbols_, XK_Num_Lock)};
    Owned<xcb_get_modifier_mapping_reply_t> mapping{
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)};
    if (!numLockCodes || !mapping) return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The reply holds eight rows of perModifier keycodes: Shift, Lock, Control, then Mod1 to Mod5.
    // Num Lock found in row 4 gives 1 << 4 = 0x10, which is Mod2. Unused places hold 0 and are
    // skipped by the test of code.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            for (const xcb_keycode_t* n = numLockCodes.get(); code && *n != XCB_NO_SYMBOL; ++n)
                if (*n == code) numLockMask_ = static_cast<uint16_t>(1u << modifier);
        }
    }
}

std::vector<xcb_keycode_t> KeyboardMap::keycodesOf(unsigned vk) {
    load();
    const xcb_keysym_t keysym = keysymOfVirtualKey(vk);
    std::vector<xcb_keycode_t> out;
    if (!keysym) return out;
    Owned<xcb_keycode_t> codes{xcb_key_symbols_get_keycode(symbols_, keysym)};
    // The list ends with XCB_NO_SYMBOL and is null when no key has the keysym. A keycode can be
    // listed twice if the keysym sits in several of its columns, and one grab is enough.
    for (const xcb_keycode_t* c = codes.get(); c && *c != XCB_NO_SYMBOL; ++c)
        if (std::find(out.begin(), out.end(), *c) == out.end()) out.push_back(*c);
    return out;
}

unsigned KeyboardMap::virtualKeyOf(xcb_keycode_t keycode) {
    load();
    // Column 0 is the key without Shift, so Shift+1 is still the key '1'.
    return virtualKeyOfKeysym(xcb_key_symbols_get_keysym(symbols_, keycode, 0));
}

uint16_t KeyboardMap::lockMasks() {
    load();
    // With Num Lock on Mod2 this is 0x02 | 0x10 = 0x12; without a Num Lock key only the Lock bit
    // remains.
    return static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numLockMask_);
}

bool KeyboardMap::refresh(xcb_mapping_notify_event_t* event) {
    if (event->request == XCB_MAPPING_POINTER) return false;
    forget();
    return true;
}

void KeyboardMap::forget() {
    if (symbols_) {
        xcb_key_symbols_free(symbols_);
        symbols_ = nullptr;
    }
}

}  // namespace host::x11
