// The sample dialog as the display shows it, kept as a PNG to be looked at; the checks guard the
// classic colours where the frame, the progress blocks and the default button must be.
#include <gtest/gtest.h>

#include "testing/run_harness.h"
#include "host/memory/screenshot.h"
#include "win32/dialogs/template_builder_test_util.h"
#include "win32/paint/classic_look.h"
#include "png/png_file.h"

namespace dialog_tests {
namespace {

INT_PTR CALLBACK pictureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SendMessageA(GetDlgItem(dialog, kProgressId), PBM_SETPOS, 60, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
    return FALSE;
}

TEST(DialogPicture, SampleDialogWithProgressAtSixtyLooksClassic) {
    harness::MemoryDesktop desktop;
    std::string path = host::artifactPath("dialog_sample.png");
    desktop.user.expect([&](host::MemoryDisplay& d) {
        const auto* top = d.topmostVisible();
        ASSERT_TRUE(top);
        ASSERT_TRUE(host::saveWindowPng(d, top->id, path));
        auto progress = d.findLabel("", "progress");
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->value, 60);
    });
    desktop.user.pressKey(VK_ESCAPE);
    harness::RunResult r = desktop.run([] {
        InitCommonControls();
        auto bytes = sampleDialog().bytes();
        return int(DialogBoxIndirectParamA(nullptr, asTemplate(bytes), nullptr, pictureProc, 0));
    });
    EXPECT_TRUE(r.endedWith(IDCANCEL)) << describe(r);
    std::cout << "[ artifact ] " << path << "\n";

    auto image = png::loadPng(path);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 285);
    ASSERT_EQ(image->height, 179);
    auto at = [&](int x, int y) { return image->pixels[std::size_t(y) * image->width + x] & 0xFFFFFF; };
    using namespace win32::paint::colours;
    EXPECT_EQ(at(140, 8), ActiveCaption);
    EXPECT_EQ(at(150, 170), ButtonFace);  // the dialog face
    // Client origin (3, 22); the bar's client (12..268, 40..58): blocks over the first 60%.
    EXPECT_EQ(at(3 + 20, 22 + 50), ProgressBlock);
    EXPECT_EQ(at(3 + 250, 22 + 50), ButtonFace);
    EXPECT_EQ(at(3 + 194, 22 + 120), WindowFrame);  // the default button's black frame
}

}  // namespace
}  // namespace dialog_tests
