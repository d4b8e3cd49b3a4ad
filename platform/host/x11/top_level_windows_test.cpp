#include <gtest/gtest.h>

#include <cstdlib>

#include "host/x11/testing/x11_fixture.h"

namespace host::x11::testing {
namespace {

using Kind = InputEvent::Kind;
using WindowsOnX = X11Test;

// Neither window is ever shown here, so the properties have to be in place before the first map,
// which is when window managers read them.
TEST_F(WindowsOnX, PropertiesTellWindowManagersAndOtherProgramsWhatTheWindowIs) {
    display.windowCreated(1, windowInfo("Owner", {10, 10, 200, 100}, false));
    // Mixes é, which Latin-1 has, with €, which it lacks, so that both halves of the WM_NAME
    // encoding are exercised.
    WindowInfo info = windowInfo("Caf\xC3\xA9 \xE2\x82\xAC", {50, 60, 250, 160}, false);
    info.className = "#32770";
    info.role = WindowRole::Dialog;
    info.owner = 1;
    info.icons = {solid(2, 2, 0xFF112233)};
    display.windowCreated(2, info);
    settleDisplay();
    const xcb_window_t dialog = display.xWindowOf(2);

    // WM_CLASS holds two strings, each ended by a null. The explicit length, 8 + 7 = 15, keeps
    // std::string from stopping at the first null.
    EXPECT_EQ(probe.stringProperty(dialog, "WM_CLASS"), std::string("harnolt\0#32770\0", 15));
    EXPECT_EQ(probe.stringProperty(dialog, "_NET_WM_NAME"), "Caf\xC3\xA9 \xE2\x82\xAC");
    // ICCCM: € is not Latin-1, so the whole name is COMPOUND_TEXT, with € in a UTF-8 segment.
    EXPECT_EQ(probe.propertyType(dialog, "WM_NAME"), probe.atom("COMPOUND_TEXT"));
    // é stays the single Latin-1 byte E9; ESC % G opens the UTF-8 segment around € and ESC % @
    // closes it.
    EXPECT_EQ(probe.stringProperty(dialog, "WM_NAME"), "Caf\xE9 \x1B%G\xE2\x82\xAC\x1B%@");
    EXPECT_EQ(probe.cardinalProperty(dialog, "_NET_WM_PID"), std::vector<uint32_t>{uint32_t(getpid())});
    // The host name differs between machines, so only its presence can be checked.
    EXPECT_FALSE(probe.stringProperty(dialog, "WM_CLIENT_MACHINE").empty());
    EXPECT_EQ(probe.cardinalProperty(dialog, "_NET_WM_WINDOW_TYPE"),
              std::vector<uint32_t>{probe.atom("_NET_WM_WINDOW_TYPE_DIALOG")});
    // The owner was given as the program's id 1; the property must carry the X window behind that
    // id.
    EXPECT_EQ(probe.cardinalProperty(dialog, "WM_TRANSIENT_FOR"), std::vector<uint32_t>{display.xWindowOf(1)});
    // Width, height, then the rows of ARGB pixels: a 2 by 2 icon makes 2 + 4 = 6 values.
    EXPECT_EQ(probe.cardinalProperty(dialog, "_NET_WM_ICON"),
              (std::vector<uint32_t>{2, 2, 0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233}));
    // The flags value 2 says that only the decorations field counts, and that field, the third, is
    // 0: no frame from the window manager.
    EXPECT_EQ(probe.cardinalProperty(dialog, "_MOTIF_WM_HINTS"), (std::vector<uint32_t>{2, 0, 0, 0, 0}));
    // The window has no taskbar button yet; setting taskbarButton below must take this state away
    // again.
    EXPECT_EQ(probe.cardinalProperty(dialog, "_NET_WM_STATE"),
              std::vector<uint32_t>{probe.atom("_NET_WM_STATE_SKIP_TASKBAR")});
    // Compares the whole list, so announcing one more protocol would fail here too.
    EXPECT_EQ(probe.cardinalProperty(dialog, "WM_PROTOCOLS"), std::vector<uint32_t>{probe.atom("WM_DELETE_WINDOW")});

    // The same X window is updated in place: a plain title must switch WM_NAME from COMPOUND_TEXT
    // back to STRING, not just replace its bytes.
    info.title = "Plain";
    info.taskbarButton = true;
    display.windowChanged(2, info);
    settleDisplay();
    EXPECT_EQ(probe.stringProperty(dialog, "WM_NAME"), "Plain");
    EXPECT_EQ(probe.propertyType(dialog, "WM_NAME"), xcb_atom_t(XCB_ATOM_STRING));
    EXPECT_TRUE(probe.cardinalProperty(dialog, "_NET_WM_STATE").empty());
}

TEST_F(WindowsOnX, MappedOnlyWhileVisibleAtTheAskedPlace) {
    display.windowCreated(1, windowInfo("Shown later", {30, 40, 230, 140}, false));
    settleDisplay();
    // The X window exists while hidden; showing it later maps this same id.
    const xcb_window_t window = display.xWindowOf(1);
    EXPECT_FALSE(probe.viewable(window));

    display.windowChanged(1, windowInfo("Shown later", {30, 40, 230, 140}, true));
    EXPECT_TRUE(serveUntil(display, [&] { return probe.viewable(window); }));
    // A Rect is left, top, right, bottom, so this window is 200 by 100 at (30, 40).
    EXPECT_EQ(probe.geometry(window), (Rect{30, 40, 230, 140}));

    // Moves and shrinks in one change, from 200 by 100 to 100 by 50, while the window stays
    // mapped.
    display.windowChanged(1, windowInfo("Shown later", {60, 70, 160, 120}, true));
    settleDisplay();
    EXPECT_EQ(probe.geometry(window), (Rect{60, 70, 160, 120}));

    // Minimised with no window manager to iconify it: out of sight until restored.
    WindowInfo minimized = windowInfo("Shown later", {60, 70, 160, 120}, true);
    // The window still counts as visible to the program, so the minimised flag alone must take it
    // off the screen.
    minimized.minimized = true;
    display.windowChanged(1, minimized);
    EXPECT_TRUE(serveUntil(display, [&] { return !probe.viewable(window); }));
    display.windowChanged(1, windowInfo("Shown later", {60, 70, 160, 120}, true));
    EXPECT_TRUE(serveUntil(display, [&] { return probe.viewable(window); }));

    display.windowChanged(1, windowInfo("Shown later", {60, 70, 160, 120}, false));
    EXPECT_TRUE(serveUntil(display, [&] { return !probe.viewable(window); }));
}

TEST_F(WindowsOnX, PixelsAreTheFramePresentedAndGoOutOnlyWhenTheyChange) {
    const Rect rect{20, 20, 84, 68};
    display.windowCreated(1, windowInfo("Pixels", rect));
    Frame frame;
    frame.image = solid(rect.width(), rect.height(), 0xFF3366CC);
    // Row 5 gets its own colour, so a frame drawn with a wrong offset or row length cannot pass
    // for the right one.
    for (int x = 0; x < rect.width(); ++x) frame.image.pixels[std::size_t(5 * rect.width() + x)] = 0xFFFF8000;
    display.present(1, frame);
    const xcb_window_t window = display.xWindowOf(1);
    const Rect whole{0, 0, rect.width(), rect.height()};
    // Stops the test on failure, because the steps below compare against a frame known to be on
    // the screen.
    ASSERT_TRUE(serveUntil(display, [&] { return probe.pixels(window, whole).pixels == frame.image.pixels; }));

    // Paint the window black behind the display's back: an unchanged frame is not sent again.
    const xcb_gcontext_t black = xcb_generate_id(probe.get());
    const uint32_t blackPixel = 0;
    xcb_create_gc(probe.get(), black, window, XCB_GC_FOREGROUND, &blackPixel);
    const xcb_rectangle_t all{0, 0, uint16_t(rect.width()), uint16_t(rect.height())};
    xcb_poly_fill_rectangle(probe.get(), window, black, 1, &all);
    // The black must have reached the window before the display gets its next frame, or a wrongly
    // repeated frame could be painted over and go unseen.
    probe.sync();
    display.present(1, frame);
    settleDisplay();
    // Still black, so nothing was sent. The probe reports pixel 0 with opaque alpha, hence
    // 0xFF000000.
    EXPECT_EQ(probe.pixels(window, {0, 0, 1, 1}).pixels, std::vector<uint32_t>{0xFF000000});

    // A frame that changed in one row sends that row only.
    frame.image.pixels[std::size_t(9 * rect.width() + 3)] = 0xFF00FF00;
    display.present(1, frame);
    settleDisplay();
    // Only x = 3 differs from the last frame, yet x = 0 to 2 turn from black to blue: the row is
    // sent whole, not just the changed pixel.
    EXPECT_EQ(probe.pixels(window, {0, 9, 4, 10}).pixels,
              (std::vector<uint32_t>{0xFF3366CC, 0xFF3366CC, 0xFF3366CC, 0xFF00FF00}));
    // The row above stays black, which bounds the update from that side.
    EXPECT_EQ(probe.pixels(window, {0, 8, 1, 9}).pixels, std::vector<uint32_t>{0xFF000000});

    // An expose repaints from the last frame with no call into the program.
    xcb_clear_area(probe.get(), 1, window, 0, 0, 0, 0);
    // Much of the window was still black, so a full match, green pixel included, can only come
    // from the frame the display kept.
    EXPECT_TRUE(serveUntil(display, [&] { return probe.pixels(window, whole).pixels == frame.image.pixels; }));
}

TEST_F(WindowsOnX, WindowManagerRequestsBecomeInputEvents) {
    display.windowCreated(7, windowInfo("Managed", {100, 100, 300, 200}));
    const xcb_window_t window = display.xWindowOf(7);
    ASSERT_TRUE(serveUntil(display, [&] { return probe.viewable(window); }));

    const uint32_t close[5] = {probe.atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0, 0, 0};
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = probe.atom("WM_PROTOCOLS");
    std::copy(std::begin(close), std::end(close), message.data.data32);
    xcb_send_event(probe.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(probe.get());
    auto closeRequest = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::CloseRequest; });
    ASSERT_TRUE(closeRequest);
    EXPECT_EQ(closeRequest->window(), 7u);

    // A window manager moving the window, as a ConfigureNotify.
    const uint32_t place[] = {150, 120};
    xcb_configure_window(probe.get(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_flush(probe.get());
    auto configured = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::Configured; });
    ASSERT_TRUE(configured);
    EXPECT_EQ(configured->rect(), (Rect{150, 120, 350, 220}));

    // Iconified and restored by a window manager (ICCCM WM_STATE).
    const xcb_atom_t wmState = probe.atom("WM_STATE");
    for (auto [state, kind] : {std::pair{3u, Kind::Minimized}, std::pair{1u, Kind::Restored}}) {
        const uint32_t value[2] = {state, 0};
        xcb_change_property(probe.get(), XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, value);
        xcb_flush(probe.get());
        auto changed = nextMatching(display, [](const InputEvent& e) {
            return e.kind() == Kind::Minimized || e.kind() == Kind::Restored;
        });
        ASSERT_TRUE(changed);
        EXPECT_EQ(changed->kind(), kind);
        EXPECT_EQ(changed->window(), 7u);
    }
}

// What a window manager says of itself on the root (EWMH), as the probe stands in for one.
struct ManagerOnRoot {
    const char* name;
    bool check;         // a check window naming itself
    bool movesWindows;  // _NET_WM_MOVERESIZE among _NET_SUPPORTED
    bool takesTheDrag;
};

// A drag is handed over only when both signs are there. The last row keeps _NET_WM_MOVERESIZE in
// the list without a check window, as a manager that has gone can leave it.
const ManagerOnRoot kManagers[] = {
    {"a window manager that moves windows", true, true, true},
    {"a window manager that does not", true, false, false},
    {"no window manager, a stale list of hints", false, true, false},
};

TEST_F(WindowsOnX, CaptionDragGoesToAWindowManagerThatMovesWindowsAndStaysWithTheProgramOtherwise) {
    display.windowCreated(1, windowInfo("Dragged", {30, 40, 230, 140}, true));
    settleDisplay();
    const xcb_window_t window = display.xWindowOf(1);
    xcb_connection_t* c = probe.get();
    const xcb_window_t check = xcb_generate_id(c);
    // Never mapped; it exists so that the root's property can name a real window which in turn
    // names itself.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check, probe.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto setAtoms = [&](xcb_window_t on, const char* property, xcb_atom_t type, std::vector<uint32_t> values) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, probe.atom(property), type, 32, uint32_t(values.size()),
                            values.data());
    };
    // Client messages to the root reach whoever listens there for substructure changes.
    probe.selectEvents(probe.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);

    // One window goes through all the rows, so the display must notice that the root's properties
    // changed and not hold on to its first answer.
    for (const ManagerOnRoot& manager : kManagers) {
        SCOPED_TRACE(manager.name);
        setAtoms(check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
        // Without a manager the property stays, holding 0 in place of a window.
        setAtoms(probe.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {manager.check ? check : 0u});
        setAtoms(probe.root(), "_NET_SUPPORTED", XCB_ATOM_ATOM,
                 {probe.atom("_NET_WM_STATE"), manager.movesWindows ? probe.atom("_NET_WM_MOVERESIZE") : 0u});
        probe.sync();

        // The point lies inside the window and is in root coordinates; the message below must
        // repeat it unchanged.
        EXPECT_EQ(display.dragByWindowManager(1, {70, 48}, 1), manager.takesTheDrag);
        settleDisplay();
        probe.sync();  // what the display sent is in the probe's queue now
        std::vector<uint32_t> asked;
        // When no drag is expected the wait is 0 ms: the sync above has already queued whatever
        // the display sent.
        probe.waitForEvent(
            [&](const xcb_generic_event_t& e) {
                // Events made by SendEvent have the top bit of the type set, so it is masked off
                // before comparing.
                if ((e.response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
                const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(e);
                // The message is sent to the root, but its window field names the window to be
                // moved.
                if (message.type != probe.atom("_NET_WM_MOVERESIZE") || message.window != window) return false;
                asked.assign(message.data.data32, message.data.data32 + 5);
                return true;
            },
            manager.takesTheDrag ? kWaitMillis : 0);
        // Where the pointer is, a move (8), the button held, from an application (1).
        if (manager.takesTheDrag) EXPECT_EQ(asked, (std::vector<uint32_t>{70, 48, 8, 1, 1}));
        else EXPECT_TRUE(asked.empty()) << "a drag was asked of no window manager";
    }
}

}  // namespace
}  // namespace host::x11::testing
