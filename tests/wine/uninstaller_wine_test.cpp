// The uninstaller under Wine, installed by hand (the build's .reg file imported with the prefix's
// own reg, the 64-bit one in a 64-bit prefix, and there with the 32-bit one as well): its dialog
// removes the files and both registry entries from the prefix, offers restart, and its own
// file, held while it runs, goes with Wine's restart.
#include "dialog_layout_for_tests.h"
#include "wine_fixture.h"

namespace wine {
namespace {

constexpr const char* kUninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harnolt";
constexpr const char* kRunKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class UninstallerWineTest : public WineTest {
protected:
    void SetUp() override {
        WineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(reg({"import", "C:\\windows\\harnolt.reg"}), 0);
        // In a 64-bit prefix the other view too, as a second import by the 32-bit reg leaves it:
        // each build's uninstaller removes the entries from its own view and from the other.
        if (prefix64Bit()) {
            ASSERT_EQ(reg({"import", "C:\\windows\\harnolt.reg", "/reg:32"}), 0);
        }
        ASSERT_TRUE(registryHas(kUninstallKey, "UninstallString"));
        ASSERT_TRUE(registryHas(kRunKey, "Harnolt"));
    }
    // Gone from every view of the registry: on a 64-bit Windows the import above wrote the 64-bit
    // one, where a 32-bit uninstaller does not look unless it asks.
    bool entriesGone() { return !registryHas(kUninstallKey) && !registryHas(kRunKey, "Harnolt"); }
};

TEST_F(UninstallerWineTest, RemovesEverythingOffersRestartAndItsOwnFileGoesWithTheRestart) {
    Process uninstaller = start("harnuninst.exe");
    xcb_window_t dialog = 0;
    ASSERT_TRUE(waitFor([&] { return (dialog = findTopLevel("HarnUninst")) != 0; })) << "no dialog";
    EXPECT_TRUE(waitFor([&] { return !exists("drive_c/windows/harnolt.exe"); })) << "the launcher stayed";
    EXPECT_TRUE(waitFor([&] { return entriesGone(); })) << "the registry entries stayed";
    screenshot("removed");

    // The controls lie where the template puts them at the base units of Wine's stand-in for
    // MS Sans Serif 8, 6x12 (Windows' own font has 6x13, as our stand-in does).
    EXPECT_EQ(start("control_rects.exe", {"HarnUninst"}).waitExit(), 0);
    EXPECT_EQ(records(), uninstaller_layout::layoutInPixels(6, 12));

    // Enter presses "restart", which ends the dialog.
    clickOn(dialog, 1, 5, 5);
    probe.tap(0xff0d);  // Return
    EXPECT_EQ(uninstaller.waitExit(), 0);

    // Its own file was held while it ran; Wine's restart removes it.
    EXPECT_EQ(start("wineboot", {"-r"}).waitExit(), 0);
    EXPECT_FALSE(exists("drive_c/windows/harnuninst.exe")) << "the uninstaller's own file survived the restart";
}

}  // namespace
}  // namespace wine
