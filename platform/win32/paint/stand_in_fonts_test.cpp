#include "win32/paint/stand_in_fonts.h"

#include <gtest/gtest.h>

#include "win32/paint/text.h"

namespace win32::paint {
namespace {

TEST(StandInFonts, WindowsFamiliesMapToTheirStandInAtItsSize) {
    struct Case {
        FontRequest request;
        StandInFace face;
    };
    for (Case c : {Case{dialogFont(), {"Liberation Sans", 10}},
                   {captionFont(), {"Liberation Sans", 10}},
                   {{"ms sans serif", 11, false}, {"Liberation Sans", 10}},
                   {{"MS Shell Dlg", 11, false}, {"Liberation Sans", 10}},
                   {{"MS Sans Serif", pointsToPixels(12), false}, {"Liberation Sans", 15}},
                   {{"MS Sans Serif Other", 11, false}, {"MS Sans Serif Other", 11}},
                   {{"DejaVu Serif", 14, false}, {"DejaVu Serif", 14}},
                   {{"MS Sans Serif", 0, false}, {"Liberation Sans", 1}}})
        EXPECT_EQ(standInFor(c.request), c.face) << c.request.family << " " << c.request.pixelHeight;
}

// The dialog base units of the template font come from the face that draws it: the average of
// the 52 letters rounds to 6 and a line is 13 pixels, as Windows measures MS Sans Serif 8.
TEST(StandInFonts, TheDialogFontIsInstalledAndMeasuresAsTheTemplatesFont) {
    FontCache fonts;
    FontRequest font = dialogFont();
    EXPECT_EQ(fonts.familyName(font), "Liberation Sans") << "installed by scripts/setup";
    EXPECT_EQ(fonts.familyName(captionFont()), "Liberation Sans");
    EXPECT_EQ(fonts.averageCharWidth(font), 6);
    EXPECT_EQ(fonts.lineMetrics(font).height, 13);
}

}  // namespace
}  // namespace win32::paint
