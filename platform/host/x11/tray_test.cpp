#include <gtest/gtest.h>

#include <cstring>

#include "host/x11/testing/x11_fixture.h"

namespace host::x11::testing {
namespace {

using Kind = InputEvent::Kind;
constexpr uint32_t kRed = 0xFFFF0000;

// Holds what the tests share: a two-image icon and the check for whether its window is embedded.
class TrayOnX : public X11Test {
protected:
    TrayIcon icon() {
        TrayIcon made;
        // Each size has its own colour, so a pixel read back tells which image was used: red for
        // 32, blue for 16.
        made.images = {solid(32, 32, kRed), solid(16, 16, 0xFF0000FF)};
        made.tip = "Harnolt";
        return made;
    }
    // Docked: embedded by the tray (a parent other than the root) and shown.
    bool docked(xcb_window_t window) {
        // A parent other than the root is not enough: the icon must also be on the screen, and a
        // tray may map it after reparenting it.
        const xcb_window_t parent = probe.parent(window);
        return parent != 0 && parent != probe.root() && probe.viewable(window);
    }
    // Looks the window up on every try, because docking can destroy the icon's window and create
    // another for a tray with a different visual.
    bool waitDocked() { return serveUntil(display, [&] { return docked(iconWindow()); }); }
    xcb_window_t iconWindow() { return display.trayIconWindowOf(1, 5); }
};

// The width and height are those expected of the icon's window once the tray has settled.
struct TrayLayout {
    const char* name;
    std::vector<std::string> trayerArguments;
    int width;
    int height;
};

// The compact panel gives a window that is not square. There the image is fitted into a square of
// min(24, 22) = 22, starting at x = (24 - 22) / 2 = 1, and the centre (12, 11) samples the source
// at 11 * 32 / 22 = 16 both ways.
TEST_F(TrayOnX, IconDocksAtTheSizeTheTrayGivesAndIsPaintedThere) {
    const TrayLayout layouts[] = {
        {"default panel", {}, 24, 24},
        {"compact panel", {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24"}, 24, 22},
    };
    for (const TrayLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ChildProcess tray = startTray(server.name(), probe, layout.trayerArguments);
        // True means a tray was there to be asked; embedding comes later, hence the wait that
        // follows.
        EXPECT_TRUE(display.addTrayIcon(1, 5, icon()));
        ASSERT_TRUE(waitDocked());
        // The tray may embed the icon at one size and settle on another a moment later.
        Rect size;
        // The result is left unused: if the size never settles, the two checks below report the
        // actual numbers.
        serveUntil(display, [&] {
            size = probe.geometry(iconWindow());
            return size.width() == layout.width && size.height() == layout.height;
        });
        EXPECT_EQ(size.width(), layout.width);
        EXPECT_EQ(size.height(), layout.height);
        const Point centre{layout.width / 2, layout.height / 2};
        // Painting follows the resize and expose events, so the pixel can lag behind the geometry
        // and is read until it turns red.
        EXPECT_TRUE(serveUntil(display, [&] {
            return probe.pixels(iconWindow(), {centre.x, centre.y, centre.x + 1, centre.y + 1}).pixels ==
                   std::vector<uint32_t>{kRed};
        }));
        // Removes the icon so that the next layout starts with a new window under the same ids.
        EXPECT_TRUE(display.removeTrayIcon(1, 5));
    }
}

TEST_F(TrayOnX, PressReleaseAndDoubleClickOnTheIconReachTheProgram) {
    ChildProcess tray = startTray(server.name(), probe);
    ASSERT_TRUE(display.addTrayIcon(1, 5, icon()));
    ASSERT_TRUE(waitDocked());
    const Point origin = probe.rootOrigin(iconWindow());
    const Point at{origin.x + 12, origin.y + 12};
    probe.moveTo(at);
    for (int button : {1, 3}) {
        probe.button(button, true);
        probe.button(button, false);
    }
    probe.button(1, true);
    probe.button(1, false);
    probe.button(1, true);
    probe.button(1, false);
    const std::pair<Kind, int> expected[] = {
        {Kind::ButtonDown, 1}, {Kind::ButtonUp, 1}, {Kind::ButtonDown, 3}, {Kind::ButtonUp, 3},
        {Kind::ButtonDown, 1}, {Kind::ButtonUp, 1}, {Kind::ButtonDoubleClick, 1}, {Kind::ButtonUp, 1},
    };
    for (auto [kind, button] : expected) {
        auto event = nextMatching(display, [](const InputEvent& e) { return e.kind() != Kind::PointerMove; });
        ASSERT_TRUE(event);
        EXPECT_EQ(event->kind(), kind);
        EXPECT_EQ(event->button(), button);
        EXPECT_TRUE(event->onTrayIcon());
        EXPECT_EQ(event->trayId(), 5u);
        EXPECT_EQ(event->window(), 1u);
        EXPECT_EQ(event->at(), at);
    }
}

// The tip of an icon shows from the pointer resting on it until the pointer leaves it.
TEST_F(TrayOnX, PointerOnTheIconAndLeavingItReachTheProgram) {
    ChildProcess tray = startTray(server.name(), probe);
    ASSERT_TRUE(display.addTrayIcon(1, 5, icon()));
    ASSERT_TRUE(waitDocked());
    const Point origin = probe.rootOrigin(iconWindow());
    const Point on{origin.x + 12, origin.y + 12};
    probe.moveTo(on);
    auto moved = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::PointerMove; });
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->onTrayIcon());
    EXPECT_EQ(moved->at(), on);

    const Point off{origin.x > 100 ? origin.x - 100 : origin.x + 100, origin.y > 100 ? origin.y - 100 : origin.y + 100};
    probe.moveTo(off);
    auto left = nextMatching(display, [](const InputEvent& e) { return e.kind() == Kind::PointerLeave; });
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->onTrayIcon());
    EXPECT_EQ(left->window(), 1u);
    EXPECT_EQ(left->trayId(), 5u);
    EXPECT_EQ(left->at(), off);
}

TEST_F(TrayOnX, AnIconAddedWithNoTrayWaitsAndDocksInEveryTrayThatStarts) {
    // False says that no tray was there to ask; the icon is kept all the same, which the modify
    // below relies on.
    EXPECT_FALSE(display.addTrayIcon(1, 5, icon()));
    EXPECT_FALSE(display.addTrayIcon(1, 5, icon()));  // still waiting, now updated
    // Succeeds for an icon that is kept but not docked, while id 6 was never added and fails.
    EXPECT_TRUE(display.modifyTrayIcon(1, 5, icon()));
    EXPECT_FALSE(display.modifyTrayIcon(1, 6, icon()));
    EXPECT_FALSE(display.removeTrayIcon(1, 6));

    // No call is made for the icon from here on: the tray's announcement alone must get it docked.
    ChildProcess tray = startTray(server.name(), probe);
    EXPECT_TRUE(waitDocked()) << "a tray that started later";

    tray.stop();
    ASSERT_TRUE(serveUntil(display, [&] { return !docked(iconWindow()); }));
    // A dying tray hands the window back to the root, where it could appear as a stray window of
    // its own; the display unmaps it.
    EXPECT_FALSE(probe.viewable(iconWindow())) << "an orphaned icon stays out of sight";
    tray = startTray(server.name(), probe);
    EXPECT_TRUE(waitDocked()) << "a tray that restarted";
    // The icon is already docked, so this updates it and returns true without a second dock
    // request.
    EXPECT_TRUE(display.addTrayIcon(1, 5, icon())) << "a kept icon added again";
}

// A tray of the test's own: it owns the selection and takes dock requests, but embeds nothing.
class TrayThatNeverEmbeds {
public:
    // Has a connection of its own, so destroying the object makes the server drop its window and
    // selection, as when a tray process dies. It sends no announcement, so an icon must be added
    // after it exists to be asked of it.
    explicit TrayThatNeverEmbeds(const std::string& display) : client_(display) {
        window_ = xcb_generate_id(client_.get());
        xcb_create_window(client_.get(), XCB_COPY_FROM_PARENT, window_, client_.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(client_.get(), window_, client_.atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        client_.sync();
    }
    // Lives on, no longer a tray.
    void giveUpTheSelection() {
        // The window survives, so the display gets no DestroyNotify and has to see that the new
        // selection owner is not the tray it asked.
        xcb_set_selection_owner(client_.get(), XCB_NONE, client_.atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        client_.sync();
    }
    // The request is sent with an empty event mask, so it reaches the window's creator without any
    // event selection here.
    bool receivedDockRequest() {
        const xcb_atom_t opcode = client_.atom("_NET_SYSTEM_TRAY_OPCODE");
        return client_.waitForEvent([&](const xcb_generic_event_t& e) {
            return (e.response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                   reinterpret_cast<const xcb_client_message_event_t&>(e).type == opcode;
        });
    }

private:
    Probe client_;
    xcb_window_t window_ = 0;
};

TEST_F(TrayOnX, AnIconATrayTookButNeverEmbeddedDocksInTheNextTray) {
    for (const bool diesAtOnce : {true, false}) {
        SCOPED_TRACE(diesAtOnce ? "the tray died after taking the request" : "the tray lives on and never embeds");
        {
            TrayThatNeverEmbeds stub(server.name());
            EXPECT_TRUE(display.addTrayIcon(1, 5, icon()));
            // The request must have arrived before the stub goes, or the case would be that of an
            // icon never asked for.
            ASSERT_TRUE(stub.receivedDockRequest());
            if (!diesAtOnce) {
                stub.giveUpTheSelection();
                ChildProcess tray = startTray(server.name(), probe);
                EXPECT_TRUE(waitDocked()) << "a tray that started while the first never embedded";
                EXPECT_TRUE(display.removeTrayIcon(1, 5));
                // Leaving the block destroys the stub only now, so it was alive all the while the
                // real tray embedded the icon.
                continue;
            }
        }  // the stub disconnects: its window and selection go
        // The stub's end must free the icon to be asked for again, even by a tray that gets the
        // same window id.
        EXPECT_FALSE(docked(iconWindow()));
        ChildProcess tray = startTray(server.name(), probe);
        EXPECT_TRUE(waitDocked()) << "a tray that started after the first died";
        EXPECT_TRUE(display.removeTrayIcon(1, 5));
    }
}

TEST_F(TrayOnX, ATrayThatNamesAnArgbVisualGetsIconsOfThatVisualWithTheirAlpha) {
    // A minimal tray of the probe's own: it owns the selection, names the visual, announces itself.
    xcb_visualid_t argb = 0;
    // Takes the first TrueColor visual of depth 32 on the first screen; a nonzero argb ends all
    // the loops.
    for (auto depths = xcb_screen_allowed_depths_iterator(xcb_setup_roots_iterator(xcb_get_setup(probe.get())).data);
         depths.rem && !argb; xcb_depth_next(&depths))
        if (depths.data->depth == 32)
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem && !argb; xcb_visualtype_next(&visuals))
                if (visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) argb = visuals.data->visual_id;
    ASSERT_NE(argb, 0u) << "the server offers no 32-bit visual";
    const xcb_window_t tray = xcb_generate_id(probe.get());
    xcb_create_window(probe.get(), XCB_COPY_FROM_PARENT, tray, probe.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Set before the selection is taken: the display reads the visual when it docks an icon, so an
    // owner without it would get an icon of the screen's own visual.
    xcb_change_property(probe.get(), XCB_PROP_MODE_REPLACE, tray, probe.atom("_NET_SYSTEM_TRAY_VISUAL"),
                        XCB_ATOM_VISUALID, 32, 1, &argb);
    const xcb_atom_t selection = probe.atom("_NET_SYSTEM_TRAY_S0");
    xcb_set_selection_owner(probe.get(), tray, selection, XCB_CURRENT_TIME);
    probe.sync();

    TrayIcon halfRed;
    // Half-transparent red with the colour not yet multiplied by alpha, at the 24 pixels a new
    // icon window starts with, so no scaling is involved.
    halfRed.images = {solid(24, 24, 0x80FF0000)};
    ASSERT_TRUE(display.addTrayIcon(1, 5, halfRed));
    settleDisplay();
    const xcb_window_t icon = iconWindow();
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(probe.get(), xcb_get_window_attributes(probe.get(), icon), nullptr);
    ASSERT_TRUE(attributes);
    // An icon window made with the screen's own visual would have no alpha for the tray to blend.
    EXPECT_EQ(attributes->visual, argb);
    std::free(attributes);

    // Embedding it as the tray would: the display paints premultiplied ARGB.
    xcb_map_window(probe.get(), icon);
    // The icon is still a child of the root and was never reparented; the expose from mapping it
    // is what makes the display paint.
    probe.sync();
    // Premultiplying scales red by alpha: 0xFF * 0x80 / 0xFF = 0x80, so 0x80FF0000 is stored as
    // 0x80800000.
    EXPECT_TRUE(serveUntil(display, [&] {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            probe.get(), xcb_get_image(probe.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, icon, 12, 12, 1, 1, ~0u), nullptr);
        // Stays 0 when there is no reply or not exactly one 32-bit pixel, so that try fails and
        // the next one reads again.
        uint32_t pixel = 0;
        if (image && xcb_get_image_data_length(image) == 4) std::memcpy(&pixel, xcb_get_image_data(image), 4);
        std::free(image);
        return pixel == 0x80800000;
    }));
}

}  // namespace
}  // namespace host::x11::testing
