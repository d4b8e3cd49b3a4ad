#include <gmock/gmock.h>

#include <string>

#include "host/memory/screenshot.h"
#include "win32/device_context.h"
#include "win32/paint/text_fit.h"
#include "removal_sequence.h"
#include "uninstaller_test_support.h"

namespace uninstaller_test {
namespace {

using ::testing::IsEmpty;

// Saves the dialog as it is now and checks that it shows `text`, and every text of it whole
// (the status line and the button's caption) in the face that stands in for the template's.
void shoot(host::ScriptedUser& user, const std::string& file, const std::string& text) {
    user.expect(
            [file, text](host::MemoryDisplay& display) {
                const auto* dialog = display.findVisible("HarnUninst");
                ASSERT_TRUE(dialog);
                EXPECT_TRUE(display.findLabel(text, "static")) << "the dialog shows " << text;
                EXPECT_TRUE(display.findLabel("restart", "button"));
                EXPECT_THAT(win32::paint::cutTexts(win32::fontCache(), display.labelsOf(dialog->id)), IsEmpty());
                EXPECT_TRUE(host::saveWindowPng(display, dialog->id, host::artifactPath(file))) << file;
            },
            "screenshot " + file);
}

TEST_F(UninstallerTest, ScreenshotsBeforeAndAfterTheRemoval) {
    installFootprint();
    shoot(desktop.user, "harnuninst-before.png", "Files is removed...");
    desktop.user.at(500);
    shoot(desktop.user, "harnuninst-after.png", UninstallCompleteText);
    desktop.user.closeWindow();

    EXPECT_TRUE(run().endedWith(0));
}

TEST_F(UninstallerTest, ScreenshotWithTheIncompleteText) {
    // One line of 100 dialog units holds about 25 characters at the template font's 6-pixel
    // average width on Windows; the stand-in's font may be wider or narrower than that.
    EXPECT_LE(std::string(UninstallIncompleteText).size(), 25u) << "the status control would clip it";
    installFootprint();
    desktop.machine.addFile("C:\\WINDOWS\\harnolt.exe", host::FileState::ReadOnly);
    desktop.user.at(500);
    shoot(desktop.user, "harnuninst-incomplete.png", UninstallIncompleteText);
    desktop.user.closeWindow();

    EXPECT_TRUE(run().endedWith(0));
}

}  // namespace
}  // namespace uninstaller_test
