/*
 * Checks the canvas by painting in a few flat colours on white and then counting pixels or finding
 * the bounds of a colour. The rectangles deliberately reach past the clip, the parent or the
 * image, so the expected numbers show where drawing was cut.
 */
#include "win32/paint/canvas.h"

#include <gtest/gtest.h>

#include "win32/paint/test_util.h"

namespace win32::paint {
namespace {

constexpr Colour kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

TEST(Canvas, FillStaysInsideClipAndImage) {
    Canvas canvas(10, 8, kWhite);
    canvas.setClip({2, 3, 6, 20});  // reaches past the image
    // The bottom edge 20 is cut to the image height 8.
    EXPECT_EQ(canvas.clip(), (host::Rect{2, 3, 6, 8}));
    canvas.fillRect({-5, -5, 50, 50}, kRed);
    EXPECT_EQ(testing::boundsOf(canvas, kRed), (host::Rect{2, 3, 6, 8}));
    EXPECT_EQ(testing::countIn(canvas, {2, 3, 6, 8}, kRed), 4 * 5);
    EXPECT_EQ(canvas.argb(2, 3), 0xFFFF0000u);  // painted pixels are opaque

    canvas.resetClip();
    canvas.setPixel(-1, 0, kBlue);  // outside the image: ignored
    canvas.setPixel(9, 7, kBlue);
    EXPECT_EQ(canvas.pixel(9, 7), kBlue);
    EXPECT_EQ(canvas.pixel(10, 7), 0u);
}

TEST(Canvas, ScopesPaintChildrenInTheirOwnCoordinates) {
    Canvas canvas(30, 30, kWhite);
    {
        CanvasScope child(canvas, {10, 5, 20, 25});
        EXPECT_EQ(canvas.localClip(), (host::Rect{0, 0, 10, 20}));
        canvas.setPixel(0, 0, kBlue);
        EXPECT_EQ(canvas.pixel(0, 0), kBlue);
        {
            // In image pixels this starts at (15, 20); the parent ends at (20, 25), so 5 by 5
            // pixels remain for the red fill.
            CanvasScope grandchild(canvas, {5, 15, 40, 40});  // clipped by its parent too
            canvas.fillRect({0, 0, 100, 100}, kRed);
        }
        EXPECT_EQ(canvas.origin(), (host::Point{10, 5}));
        // Row 19 is image row 24, and x -3..2 is image x 7..12, of which three pixels lie inside
        // the child.
        canvas.hline(-3, 3, 19, kBlue);  // only x 10..12 of the image are inside
    }
    EXPECT_EQ(canvas.origin(), (host::Point{0, 0}));
    EXPECT_EQ(canvas.clip(), (host::Rect{0, 0, 30, 30}));
    EXPECT_EQ(canvas.pixel(10, 5), kBlue);
    EXPECT_EQ(testing::boundsOf(canvas, kRed), (host::Rect{15, 20, 20, 25}));
    EXPECT_EQ(testing::countIn(canvas, {0, 24, 30, 25}, kBlue), 3);
    EXPECT_EQ(canvas.pixel(9, 24), kWhite);
}

TEST(Canvas, LinesAndOutlines) {
    Canvas canvas(12, 12, kWhite);
    canvas.hline(2, 5, 1, kRed);
    canvas.vline(1, 3, 6, kRed);
    EXPECT_EQ(testing::countIn(canvas, {0, 0, 12, 12}, kRed), 3 + 3);
    EXPECT_EQ(canvas.pixel(5, 1), kWhite);  // end is exclusive
    EXPECT_EQ(canvas.pixel(1, 6), kWhite);

    canvas.resize(12, 12, kWhite);
    canvas.frameRect({2, 2, 9, 7}, kBlue);
    // The outline is 7 wide and 5 high: two full rows of 7, and 3 more pixels on each side between
    // them.
    EXPECT_EQ(testing::countIn(canvas, {0, 0, 12, 12}, kBlue), 2 * 7 + 2 * 3);
    EXPECT_EQ(testing::countIn(canvas, {3, 3, 8, 6}, kBlue), 0);
    for (host::Point corner : {host::Point{2, 2}, {8, 2}, {2, 6}, {8, 6}}) EXPECT_EQ(canvas.pixel(corner.x, corner.y), kBlue);
}

TEST(Canvas, BlitMixesByAlphaAndClips) {
    // From left to right: transparent red, half red, opaque red and opaque blue.
    host::Image icon{4, 1, {0x00FF0000u, 0x80FF0000u, 0xFFFF0000u, 0xFF0000FFu}};
    Canvas canvas(6, 2, kWhite);
    canvas.blit(icon, 0, 0);
    EXPECT_EQ(canvas.pixel(0, 0), kWhite);  // alpha 0 is transparent
    Colour half = canvas.pixel(1, 0);
    EXPECT_EQ(half >> 16, 0xFFu);
    // Half red over white keeps red at 255, while green and blue both drop to about half.
    EXPECT_NEAR(int(half & 0xFF), 0x7F, 1);
    EXPECT_EQ(half & 0xFF, (half >> 8) & 0xFF);
    EXPECT_EQ(canvas.pixel(2, 0), kRed);
    EXPECT_EQ(canvas.pixel(3, 0), kBlue);

    // Source column 3 lands at x 0; the three before it fall left of the image.
    canvas.blit(icon, -3, 1);  // only the last pixel lands
    EXPECT_EQ(canvas.pixel(0, 1), kBlue);
    EXPECT_EQ(testing::countIn(canvas, {1, 1, 6, 2}, kWhite), 5);
    // With an empty clip nothing may land; otherwise the opaque red pixel would show at (4, 1).
    canvas.setClip({0, 0, 0, 0});
    canvas.blit(icon, 2, 1);
    EXPECT_EQ(canvas.pixel(4, 1), kWhite);
}

}  // namespace
}  // namespace win32::paint
