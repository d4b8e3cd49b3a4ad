// What Wine's tray delivers to a program's callback for the pointer over its icon, recorded by a
// small Windows program: the same actions on our X11 display bring the same messages
// (PlatformOnX.TheTrayCallbackGetsWhatWineDeliversForTheSameActions).
#include "host/x11/testing/tray_gestures.h"
#include "wine_fixture.h"

namespace wine {
namespace {

using host::x11::testing::actOnTrayIcon;
using host::x11::testing::trayCallbacksForActions;
using host::x11::testing::withMovesMerged;

TEST_F(WineTest, TheTrayCallbackGetsOneMessageForEachPressReleaseDoubleClickAndMove) {
    Process logger = start("tray_logger.exe");
    const xcb_window_t icon = waitOneIcon();
    ASSERT_NE(icon, 0u) << "the icon never docked";
    ASSERT_TRUE(actOnTrayIcon(probe, icon, [&] { return !records().empty(); })) << "the move never arrived";
    EXPECT_TRUE(waitFor([&] {
        const auto lines = records();
        return !lines.empty() && lines.back() == trayCallbacksForActions().back();
    })) << "the last release never arrived";
    EXPECT_EQ(withMovesMerged(records()), trayCallbacksForActions());
}

}  // namespace
}  // namespace wine
