#include <gtest/gtest.h>

#include "host/x11/testing/x11_fixture.h"

namespace host::x11::testing {
namespace {

using WindowSearchOnX = X11Test;

TEST_F(WindowSearchOnX, FindsOtherProgramsWindowsHiddenOrReparentedByClassAndTitleWithoutRegardToCase) {
    X11Display other(loop, "harnolt", server.name());
    other.windowCreated(1, windowInfo("Visible \x80", {0, 0, 50, 50}));
    other.windowCreated(2, windowInfo("Hidden", {0, 0, 50, 50}, false));
    other.windowCreated(3, windowInfo("Framed", {0, 0, 50, 50}));
    other.foreignWindowExists("", "");  // a round trip: the windows exist now
    // A window manager's frame around the third one, without WM_CLASS of its own.
    const xcb_window_t frame = xcb_generate_id(probe.get());
    xcb_create_window(probe.get(), XCB_COPY_FROM_PARENT, frame, probe.root(), 0, 0, 60, 60, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_reparent_window(probe.get(), other.xWindowOf(3), frame, 5, 5);
    probe.sync();
    display.windowCreated(9, windowInfo("Mine", {0, 0, 50, 50}));

    struct Case {
        const char* className;
        const char* title;
        bool found;
    };
    const Case cases[] = {
        {"TForm1", "Visible \x80", true},  {"TForm1", "Hidden", true},   {"TForm1", "Framed", true},
        {"TForm1", "hidden", true},        {"tform1", "FRAMED", true},   {"harnolt", "Hidden", false},
        {"TForm1", "Hidde", false},        {"TForm1", "Mine", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display.foreignWindowExists(c.className, c.title), c.found) << c.className << " / " << c.title;
}

}  // namespace
}  // namespace host::x11::testing
