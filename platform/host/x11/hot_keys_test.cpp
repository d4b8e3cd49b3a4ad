#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>

#include "host/desktop/desktop.h"
#include "host/x11/testing/grab_watch.h"
#include "host/x11/testing/x11_fixture.h"

namespace host::x11::testing {
namespace {

using Kind = InputEvent::Kind;
// Virtual keys, as grabHotKey takes them; the probe takes keysyms such as XK_F11 for the same
// keys.
constexpr unsigned kF11 = 0x7A;
constexpr unsigned kF12 = 0x7B;

// Adds a Ctrl chord and a strict reader to the fixture. The reader returns the very next event,
// whatever its kind, so the callers check the kind themselves.
class HotKeysOnX : public X11Test {
protected:
    void pressCtrl(xcb_keysym_t key) {
        probe.key(XK_Control_L, true);
        probe.tap(key);
        probe.key(XK_Control_L, false);
    }
    std::optional<InputEvent> nextHotKey() {
        // Anything else in between (a stray Control release) fails the test.
        return nextMatching(display, [](const InputEvent&) { return true; });
    }
};

// The lock keys to switch on for one round of presses; an empty list is the plain case.
struct LockCase {
    const char* name;
    std::vector<xcb_keysym_t> locks;
};

TEST_F(HotKeysOnX, PressWithAnyLockModifierOnIsTheHotKeyAndNothingElse) {
    display.windowCreated(1, windowInfo("Hidden form", {0, 0, 10, 10}, false));
    ASSERT_TRUE(display.grabHotKey({1, 12, ModControl, kF12}));
    ASSERT_TRUE(display.grabHotKey({1, 11, ModControl, kF11}));
    const LockCase cases[] = {{"none", {}},
                              {"Caps Lock", {XK_Caps_Lock}},
                              {"Num Lock", {XK_Num_Lock}},
                              {"both", {XK_Caps_Lock, XK_Num_Lock}}};
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (xcb_keysym_t lock : c.locks) probe.tap(lock);
        pressCtrl(XK_F12);
        pressCtrl(XK_F11);
        auto first = nextHotKey();
        auto second = nextHotKey();
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->kind(), Kind::HotKey);
        EXPECT_EQ(first->hotKey().id, 12);
        EXPECT_EQ(first->hotKey().vk, kF12);
        EXPECT_EQ(first->hotKey().modifiers, unsigned(ModControl));
        EXPECT_EQ(first->hotKey().window, 1u);
        EXPECT_EQ(second->kind(), Kind::HotKey);  // not the release of Control
        EXPECT_EQ(second->hotKey().id, 11);
        for (xcb_keysym_t lock : c.locks) probe.tap(lock);
    }
}

// The modifiers held while F12 is tapped, and the hot key that must come of it.
struct ChordCase {
    const char* name;
    std::vector<xcb_keysym_t> held;
    int id;  // of the hot key the press is; 0: none
};

// F12 grabbed three ways: a press is the hot key of exactly the modifiers held, and comes back
// with that key's window and identifier; other modifiers make no hot key at all.
TEST_F(HotKeysOnX, APressIsTheHotKeyOfExactlyTheModifiersHeld) {
    constexpr int kMarker = 99;
    ASSERT_TRUE(display.grabHotKey({1, 10, ModControl, kF12}));
    ASSERT_TRUE(display.grabHotKey({1, 20, ModControl | ModShift, kF12}));
    ASSERT_TRUE(display.grabHotKey({2, 30, ModAlt, kF12}));
    ASSERT_TRUE(display.grabHotKey({1, kMarker, ModControl, kF11}));
    const std::map<int, HotKey> grabbed = {{10, {1, 10, ModControl, kF12}},
                                           {20, {1, 20, ModControl | ModShift, kF12}},
                                           {30, {2, 30, ModAlt, kF12}}};
    const ChordCase cases[] = {
        {"Ctrl+Shift", {XK_Control_L, XK_Shift_L}, 20},
        {"Ctrl", {XK_Control_L}, 10},
        {"Alt", {XK_Alt_L}, 30},
        {"Shift", {XK_Shift_L}, 0},
        {"none", {}, 0},
        {"Ctrl+Alt", {XK_Control_L, XK_Alt_L}, 0},
    };
    for (const ChordCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (xcb_keysym_t key : c.held) probe.key(key, true);
        probe.tap(XK_F12);
        for (auto key = c.held.rbegin(); key != c.held.rend(); ++key) probe.key(*key, false);
        pressCtrl(XK_F11);
        auto press = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::HotKey; });
        ASSERT_TRUE(press);
        if (c.id) {
            const HotKey& want = grabbed.at(c.id);
            EXPECT_EQ(press->hotKey().id, want.id);
            EXPECT_EQ(press->hotKey().window, want.window);
            EXPECT_EQ(press->window(), want.window);
            EXPECT_EQ(press->hotKey().modifiers, want.modifiers);
            EXPECT_EQ(press->hotKey().vk, kF12);
            press = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::HotKey; });
            ASSERT_TRUE(press);
        }
        EXPECT_EQ(press->hotKey().id, kMarker) << "a press no grab of ours matches came as a hot key";
    }
}

TEST_F(HotKeysOnX, EveryPressOfAHeldCombinationCounts) {
    ASSERT_TRUE(display.grabHotKey({1, 1, ModControl, kF12}));
    probe.key(XK_Control_L, true);
    probe.tap(XK_F12);
    probe.tap(XK_F12);
    probe.key(XK_Control_L, false);
    for (int press = 0; press < 2; ++press) {
        auto hotKey = nextHotKey();
        ASSERT_TRUE(hotKey) << "press " << press;
        EXPECT_EQ(hotKey->kind(), Kind::HotKey);
    }
}

TEST_F(HotKeysOnX, ACombinationHeldElsewhereIsRefusedWithNoPartialGrab) {
    GrabWatch grabs(server.name());
    // Another client holds only the Num Lock variant: the display must take none of them.
    Probe other(server.name());
    const xcb_keycode_t f12 = other.keycode(XK_F12);
    xcb_grab_key(other.get(), 1, other.root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2, f12, XCB_GRAB_MODE_ASYNC,
                 XCB_GRAB_MODE_ASYNC);
    other.sync();
    // The user hears of it from the desktop layer, which takes the display's refusal.
    desktop::Desktop desktop{display, loop, "harnolt"};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(desktop.grabHotKey({1, 1, ModControl, kF12}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "harnolt: Ctrl+F12 is held by another program; it does nothing here until that program lets it go "
              "and harnolt starts again\n");
    settleDisplay();

    xcb_ungrab_key(other.get(), f12, other.root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2);
    other.sync();
    for (int locks : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2})
        EXPECT_FALSE(grabs.keyGrabbed(f12, uint16_t(XCB_MOD_MASK_CONTROL | locks))) << "the display kept the grab with locks " << locks;
    // And the display itself answers as RegisterHotKey does once the key is free again.
    EXPECT_TRUE(desktop.grabHotKey({1, 1, ModControl, kF12}));
    EXPECT_TRUE(grabs.keyGrabbed(f12, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2));
    EXPECT_FALSE(desktop.grabHotKey({1, 2, ModControl, kF12}));
}

TEST_F(HotKeysOnX, PressesWhileTheProgramIsBusyGrabbingDoNotFreezeTheKeyboard) {
    ASSERT_TRUE(display.grabHotKey({1, 1, ModControl, kF12}));
    const xcb_window_t typing = xcb_generate_id(probe.get());
    const uint32_t keys = XCB_EVENT_MASK_KEY_PRESS;
    xcb_create_window(probe.get(), XCB_COPY_FROM_PARENT, typing, probe.root(), 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &keys);
    xcb_map_window(probe.get(), typing);
    // The probe's own window gets the focus, so an ordinary key typed later has somewhere to
    // arrive.
    xcb_set_input_focus(probe.get(), XCB_INPUT_FOCUS_PARENT, typing, XCB_CURRENT_TIME);
    // The hot key goes down while the display grabs another key and does not read its events.
    probe.key(XK_Control_L, true);
    probe.key(XK_F12, true);
    // The press must have reached the server before the next grab is requested, or the two would
    // not overlap.
    probe.sync();
    EXPECT_TRUE(display.grabHotKey({1, 2, ModControl, kF11}));
    probe.key(XK_F12, false);
    probe.key(XK_Control_L, false);
    // With a synchronous grab the F12 press would hold the keyboard until the display let it go
    // on, and this letter would not arrive. The display is not served from here on.
    probe.tap(XK_a);
    const xcb_keycode_t a = probe.keycode(XK_a);
    EXPECT_TRUE(probe.waitForEvent([&](const xcb_generic_event_t& e) {
        // The mask drops the top bit, which marks events made with SendEvent. The cast is valid
        // only once the type is known to be a key press.
        return (e.response_type & 0x7F) == XCB_KEY_PRESS &&
               reinterpret_cast<const xcb_key_press_event_t&>(e).detail == a;
    })) << "the keyboard froze";
}

TEST_F(HotKeysOnX, AKeyboardMapChangeGrabsTheKeyWhereItNowIs) {
    GrabWatch grabs(server.name());
    ASSERT_TRUE(display.grabHotKey({1, 1, ModControl, kF12}));
    // Put F12 on a keycode that had nothing, as a keyboard layout switch might.
    const xcb_keycode_t spare = 250;
    const xcb_keysym_t f12 = XK_F12;
    const xcb_keycode_t old = probe.keycode(XK_F12);
    const xcb_keysym_t none = XCB_NO_SYMBOL;
    xcb_change_keyboard_mapping(probe.get(), 1, spare, 1, &f12);
    xcb_change_keyboard_mapping(probe.get(), 1, old, 1, &none);
    probe.sync();
    // Watched, not tried: a grab of ours could refuse the display's own at that very moment.
    const auto displayHoldsSpare = [&] { return grabs.keyGrabbed(spare, XCB_MOD_MASK_CONTROL); };
    ASSERT_TRUE(serveUntil(display, displayHoldsSpare));

    xcb_test_fake_input(probe.get(), XCB_KEY_PRESS, probe.keycode(XK_Control_L), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(probe.get(), XCB_KEY_PRESS, spare, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(probe.get(), XCB_KEY_RELEASE, spare, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(probe.get(), XCB_KEY_RELEASE, probe.keycode(XK_Control_L), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    xcb_flush(probe.get());
    auto hotKey = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::HotKey; });
    ASSERT_TRUE(hotKey);
    EXPECT_EQ(hotKey->hotKey().vk, kF12);
}

}  // namespace
}  // namespace host::x11::testing
