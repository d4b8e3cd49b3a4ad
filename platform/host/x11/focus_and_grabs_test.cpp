#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "host/x11/testing/grab_watch.h"
#include "host/x11/testing/x11_fixture.h"

namespace host::x11::testing {
namespace {

using Kind = InputEvent::Kind;
using FocusAndGrabsOnX = X11Test;

TEST_F(FocusAndGrabsOnX, ADialogAskedForegroundTakesTheFocusAndItsKeys) {
    WindowInfo info = windowInfo("Question", {300, 300, 500, 400});
    info.role = WindowRole::Dialog;
    display.windowCreated(4, info);
    display.setForeground(4);  // before the server has mapped it
    auto activated = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::Activated; });
    ASSERT_TRUE(activated);
    EXPECT_EQ(activated->window(), 4u);
    EXPECT_EQ(probe.inputFocus(), display.xWindowOf(4));

    const std::pair<xcb_keysym_t, unsigned> keys[] = {{XK_Return, 0x0D}, {XK_Escape, 0x1B}, {XK_Tab, 0x09},
                                                      {XK_space, 0x20},  {XK_n, 'N'}};
    for (auto [keysym, vk] : keys) {
        probe.tap(keysym);
        auto down = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::KeyDown; });
        auto up = nextMatching(display, [](const InputEvent&) { return true; });
        ASSERT_TRUE(down && up);
        EXPECT_EQ(down->vk(), vk);
        EXPECT_EQ(down->window(), 4u);
        EXPECT_EQ(up->kind(), Kind::KeyUp);
        EXPECT_EQ(up->vk(), vk);
    }

    // A mnemonic: Alt held, then the letter.
    probe.key(XK_Alt_L, true);
    probe.tap(XK_n);
    probe.key(XK_Alt_L, false);
    auto mnemonic = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::KeyDown && e.vk() == 'N'; });
    ASSERT_TRUE(mnemonic);
    EXPECT_EQ(mnemonic->modifiers(), unsigned(ModAlt));

    // Focus to another program's window: the dialog hears it is no longer active.
    xcb_set_input_focus(probe.get(), XCB_INPUT_FOCUS_POINTER_ROOT, probe.root(), XCB_CURRENT_TIME);
    xcb_flush(probe.get());
    auto deactivated = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::Deactivated; });
    ASSERT_TRUE(deactivated);
    EXPECT_EQ(deactivated->window(), 4u);
}

// X repeats a held key as a release and a press at the same time; Windows repeats the press
// alone, and the one release comes when the key is let go.
TEST_F(FocusAndGrabsOnX, AHeldKeyRepeatsItsPressAloneAsOnWindows) {
    WindowInfo info = windowInfo("Typing", {300, 300, 500, 400});
    info.role = WindowRole::Dialog;
    display.windowCreated(4, info);
    display.setForeground(4);
    ASSERT_TRUE(nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::Activated; }));

    const auto isKey = [](const InputEvent& e) { return e.kind() == Kind::KeyDown || e.kind() == Kind::KeyUp; };
    probe.key(XK_n, true);
    for (int press = 1; press <= 3; ++press) {  // the press, then the server's repeats of it
        auto event = nextMatching(display, isKey);
        ASSERT_TRUE(event) << "press " << press;
        EXPECT_EQ(event->kind(), Kind::KeyDown) << "press " << press << ": no release while the key is held";
        EXPECT_EQ(event->vk(), unsigned('N'));
    }
    probe.key(XK_n, false);
    for (auto event = nextMatching(display, isKey); event; event = nextMatching(display, isKey)) {
        EXPECT_EQ(event->vk(), unsigned('N'));
        if (event->kind() == Kind::KeyUp) break;  // repeats that came before the key was let go
    }
    probe.tap(XK_Escape);
    auto next = nextMatching(display, isKey);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->vk(), 0x1Bu) << "one release ends the held key";
    EXPECT_EQ(next->kind(), Kind::KeyDown);
}

TEST_F(FocusAndGrabsOnX, AnOpenPopupHoldsThePointerAndKeyboardUntilReleased) {
    display.windowCreated(1, windowInfo("Owner", {0, 0, 100, 100}));
    WindowInfo menu = windowInfo("", {900, 700, 1000, 760});
    menu.role = WindowRole::PopupMenu;
    display.windowCreated(2, menu);
    GrabWatch grabs(server.name());
    display.grabInput(2);
    EXPECT_TRUE(grabs.inputGrabbedBy(display.xWindowOf(2)));
    EXPECT_EQ(probe.cardinalProperty(display.xWindowOf(2), "_NET_WM_WINDOW_TYPE"),
              std::vector<uint32_t>{probe.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU")});

    // A press outside every window of ours, then one on the menu, both come to the program.
    for (auto [at, hit] : {std::pair{Point{500, 500}, 0u}, std::pair{Point{950, 730}, 2u}}) {
        probe.moveTo(at);
        probe.button(1, true);
        probe.button(1, false);
        auto press = nextMatching(display, [](const InputEvent& e) {
            return e.kind() == Kind::ButtonDown || e.kind() == Kind::ButtonDoubleClick;
        });
        ASSERT_TRUE(press);
        EXPECT_EQ(press->at(), at);
        EXPECT_EQ(press->window(), hit);
        EXPECT_FALSE(press->onTrayIcon());
    }
    probe.tap(XK_Escape);
    auto escape = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::KeyDown; });
    ASSERT_TRUE(escape);
    EXPECT_EQ(escape->vk(), 0x1Bu);
    EXPECT_EQ(escape->window(), 2u);

    display.grabInput(0);
    settleDisplay();
    EXPECT_FALSE(grabs.keyboardGrabbedBy(display.xWindowOf(2)));
    EXPECT_FALSE(grabs.pointerGrabbedBy(display.xWindowOf(2)));
}

}  // namespace
}  // namespace host::x11::testing
