// Keys, clicks and pointer events that another client sends (SendEvent) are not the user's: the
// display drops them on every kind of window, while the same input through the server acts.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstring>

#include "host/x11/testing/x11_fixture.h"

namespace host::x11::testing {
namespace {

using Kind = InputEvent::Kind;
constexpr unsigned kF11 = 0x7A;
constexpr unsigned kF12 = 0x7B;
constexpr unsigned kControl = 0x11;

struct Forged {
    const char* name;
    uint8_t type;
    xcb_keysym_t key;  // for key events; else the button (0 for none)
    uint8_t button;
};

const Forged kForgeries[] = {
    {"Ctrl+F12 press", XCB_KEY_PRESS, XK_F12, 0},
    {"F12 release", XCB_KEY_RELEASE, XK_F12, 0},
    {"Return press", XCB_KEY_PRESS, XK_Return, 0},
    {"left press", XCB_BUTTON_PRESS, 0, 1},
    {"left release", XCB_BUTTON_RELEASE, 0, 1},
    {"right press", XCB_BUTTON_PRESS, 0, 3},
    {"motion", XCB_MOTION_NOTIFY, 0, 0},
    {"leave", XCB_LEAVE_NOTIFY, 0, 0},
    {"focus in", XCB_FOCUS_IN, 0, 0},
    {"focus out", XCB_FOCUS_OUT, 0, 0},
};

class SentInputOnX : public X11Test {
protected:
    void SetUp() override {
        // The keyboard focus stays on a window of the test's own, so no real focus change reaches
        // the display's windows, and the marker's Control key goes there.
        const xcb_window_t keys = xcb_generate_id(probe.get());
        xcb_create_window(probe.get(), XCB_COPY_FROM_PARENT, keys, probe.root(), 600, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(probe.get(), keys);
        xcb_set_input_focus(probe.get(), XCB_INPUT_FOCUS_PARENT, keys, XCB_CURRENT_TIME);
        probe.sync();
        tray = startTray(server.name(), probe);
        display.windowCreated(1, windowInfo("Form", {100, 100, 300, 200}));
        display.windowCreated(2, windowInfo("Hidden", {0, 0, 10, 10}, false));
        WindowInfo menu = windowInfo("", {400, 400, 500, 460});
        menu.role = WindowRole::PopupMenu;
        display.windowCreated(3, menu);
        TrayIcon icon;
        icon.images = {solid(16, 16, 0xFFFF0000)};
        ASSERT_TRUE(display.addTrayIcon(1, 5, icon));
        ASSERT_TRUE(serveUntil(display, [&] {
            const xcb_window_t window = display.trayIconWindowOf(1, 5);
            return probe.parent(window) != probe.root() && probe.viewable(window);
        }));
        ASSERT_TRUE(display.grabHotKey({1, 12, ModControl, kF12}));
        ASSERT_TRUE(display.grabHotKey({1, 11, ModControl, kF11}));
        // Whatever showing the windows brought has been handled once the first marker comes.
        ASSERT_TRUE(nextMarker());
    }

    // Ctrl+F11 made through XTEST: it comes after everything sent before it.
    void pressMarker() {
        probe.key(XK_Control_L, true);
        probe.tap(XK_F11);
        probe.key(XK_Control_L, false);
    }
    std::optional<InputEvent> nextMarker() {
        pressMarker();
        return nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::HotKey && e.hotKey().vk == kF11; });
    }

    void send(xcb_window_t target, const Forged& forged) {
        const Point origin = probe.rootOrigin(target);
        const Rect size = probe.geometry(target);
        const uint8_t detail = forged.key ? probe.keycode(forged.key) : forged.button;
        const uint16_t state = forged.key == XK_F12 ? XCB_MOD_MASK_CONTROL : 0;
        probe.sendInput(target, forged.type, detail, state, {origin.x + size.width() / 2, origin.y + size.height() / 2});
    }

    ChildProcess tray;
};

TEST_F(SentInputOnX, NothingSentByAnotherClientCountsAsInputOnAnyWindow) {
    const std::pair<const char*, xcb_window_t> targets[] = {
        {"shown form", display.xWindowOf(1)},
        {"hidden window", display.xWindowOf(2)},
        {"popup menu", display.xWindowOf(3)},
        {"tray icon", display.trayIconWindowOf(1, 5)},
        {"root (hot key)", probe.root()},
    };
    for (const auto& [where, window] : targets) {
        for (const Forged& forged : kForgeries) {
            SCOPED_TRACE(std::string(forged.name) + " sent to the " + where);
            send(window, forged);
            // Up to the marker only the marker's own keys may come (Control, a release of F11).
            pressMarker();
            for (;;) {
                const std::optional<InputEvent> next = nextMatching(display, [](const InputEvent&) { return true; });
                ASSERT_TRUE(next) << "the marker never came";
                if (next->kind() == Kind::HotKey && next->hotKey().vk == kF11) break;
                const bool key = next->kind() == Kind::KeyDown || next->kind() == Kind::KeyUp;
                const bool markers = key && (next->vk() == kControl || (next->kind() == Kind::KeyUp && next->vk() == kF11));
                EXPECT_TRUE(markers) << "the sent event came through as kind " << int(next->kind()) << ", vk " << next->vk()
                                     << ", window " << next->window();
            }
        }
    }
}

TEST_F(SentInputOnX, TheSameInputThroughTheServerActs) {
    const Point origin = probe.rootOrigin(display.trayIconWindowOf(1, 5));
    probe.moveTo({origin.x + 4, origin.y + 4});
    probe.button(3, true);
    auto press = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::ButtonDown; });
    ASSERT_TRUE(press);
    EXPECT_TRUE(press->onTrayIcon());
    probe.button(3, false);

    probe.key(XK_Control_L, true);
    probe.tap(XK_F12);
    probe.key(XK_Control_L, false);
    auto hotKey = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::HotKey; });
    ASSERT_TRUE(hotKey);
    EXPECT_EQ(hotKey->hotKey().vk, kF12);
}

}  // namespace
}  // namespace host::x11::testing
