/*
 * Paints small in-memory canvases and reads back single pixels, colour counts and ink bounds, and
 * checks the layout functions' rectangles directly. Rectangles are half open: right and bottom lie
 * one past the last painted pixel, so the last column is right - 1. Edges and fills are compared
 * with exact colours, while caption positions get a few pixels of tolerance because they depend on
 * the glyphs drawn. Tests that need text make their own FontCache, so no state passes from one
 * test to another.
 */
#include "win32/paint/classic_look.h"

#include <gtest/gtest.h>

#include "win32/paint/test_util.h"

namespace win32::paint {
namespace {

using namespace colours;

TEST(ClassicLook, ProgressFillFollowsPositionWithinRange) {
    struct Case {
        int width, position, low, high, fill;
    };
    // Naming Case on the first element lets the compiler deduce the list's type, so the rest can
    // be bare braces. The fill rounds down: 196 * 20 / 100 is 39.2, giving 39. A range that does
    // not start at zero counts from low, so 60 in 50..100 fills 20 of 100. The last case has low
    // equal to high and must give 0, not divide by zero.
    for (Case c : {Case{196, 0, 0, 100, 0}, {196, 20, 0, 100, 39}, {196, 100, 0, 100, 196}, {196, 150, 0, 100, 196},
                   {196, -5, 0, 100, 0}, {100, 60, 50, 100, 20}, {100, 7, 5, 5, 0}})
        EXPECT_EQ(progressFillWidth(c.width, c.position, c.low, c.high), c.fill)
            << c.position << " in " << c.low << ".." << c.high;
}

TEST(ClassicLook, ProgressBarDrawsBlueBlocksInASunkenWell) {
    const host::Rect bar{0, 0, 200, 16};
    const int mid = 8;
    struct Case {
        int position;
        int minRight, maxRight;  // where the blue may end; 0 for none
    };
    // The well's inside runs from x 2 to 198. Blocks are whole, so the blue may stop in the
    // gap just short of the exact fill or pass it by less than one block.
    for (Case c : {Case{0, 0, 0}, {-20, 0, 0}, {20, 39, 52}, {60, 119, 130}, {100, 197, 198}, {250, 197, 198}}) {
        Canvas canvas(200, 16, 0xFFFFFF);
        drawProgressBar(canvas, bar, c.position);
        SCOPED_TRACE(c.position);
        EXPECT_EQ(canvas.pixel(0, 0), ButtonShadow);
        EXPECT_EQ(canvas.pixel(199, 15), ButtonHighlight);
        auto blue = testing::boundsOf(canvas, ProgressBlock);
        // An empty bar has no blue bounds to dereference, so the case ends here, before the checks
        // on the block edges.
        if (c.maxRight == 0) {
            EXPECT_FALSE(blue);
            continue;
        }
        ASSERT_TRUE(blue);
        EXPECT_EQ(blue->left, 2);
        // At position 20 the fill is 39, which ends at x 41 once the 2-pixel inset is added; 39 to
        // 52 leaves room for whole blocks around that point. At 100 the exact end is 2 + 196 =
        // 198, which the blue must not pass.
        EXPECT_GE(blue->right, c.minRight);
        EXPECT_LE(blue->right, c.maxRight);
        EXPECT_EQ(blue->top, 2);
        EXPECT_EQ(blue->bottom, 14);
        // Blocks, not a bar: face-coloured gaps separate them.
        int gaps = 0;
        // Counts face-coloured pixels along the middle row, between the first and last blue
        // column. Even the shortest non-empty bar, at position 20, therefore needs at least two
        // blocks.
        for (int x = blue->left; x < blue->right; ++x) gaps += canvas.pixel(x, mid) == ButtonFace;
        EXPECT_GT(gaps, 0);
    }
}

TEST(ClassicLook, ButtonEdgesByState) {
    struct Case {
        const char* name;
        ButtonLook look;
        Colour outerTopLeft, outerBottomRight, secondTopLeft;
    };
    // Pressing swaps the bevel, putting shadow at the top left and highlight at the bottom right.
    // The default button's black frame takes the outermost pixel and pushes the bevel in by one,
    // so the highlight seen at (0, 0) on a normal button is at (1, 1) here. The frame stays black
    // while pressed.
    for (Case c : {Case{"normal", {}, ButtonHighlight, DarkShadow, ButtonLight},
                   {"default", {.isDefault = true}, WindowFrame, WindowFrame, ButtonHighlight},
                   {"pressed", {.pressed = true}, ButtonShadow, ButtonHighlight, DarkShadow},
                   {"pressed default", {.pressed = true, .isDefault = true}, WindowFrame, WindowFrame, ButtonShadow}}) {
        Canvas canvas(40, 20, 0xFFFFFF);
        host::Rect content = drawButtonFrame(canvas, {0, 0, 40, 20}, c.look);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canvas.pixel(0, 0), c.outerTopLeft);
        EXPECT_EQ(canvas.pixel(39, 19), c.outerBottomRight);
        EXPECT_EQ(canvas.pixel(1, 1), c.secondTopLeft);
        EXPECT_EQ(canvas.pixel(20, 10), ButtonFace);
        EXPECT_GE(content.left, 2);
        EXPECT_LE(content.right, 38);
    }
}

TEST(ClassicLook, PushButtonCaptionFocusAndPress) {
    FontCache fonts;
    const host::Rect r{0, 0, 75, 23};
    auto render = [&](ButtonLook look) {
        Canvas canvas(75, 23, 0xFFFFFF);
        drawPushButton(canvas, fonts, r, "restart", look);
        return canvas;
    };
    // Dark caption pixels inside the bevel.
    auto caption = [](const Canvas& c) {
        // The search area is the button inset by 5 pixels, which keeps out the bevel and also the
        // focus outline on row 4. Testing the low byte against 0x60 picks out dark ink and ignores
        // the grey face (0xC0).
        return testing::boundsWhere(c, [](Colour p) { return p != ButtonFace && (p & 0xFF) < 0x60; }, host::Rect{5, 5, 70, 18});
    };
    Canvas normal = render({});
    auto ink = caption(normal);
    ASSERT_TRUE(ink);
    // Left plus right is twice the ink's centre, so it is compared with the full width: a
    // tolerance of 3 allows the centre to be 1.5 pixels off.
    EXPECT_NEAR(ink->left + ink->right, 75, 3);  // centred
    EXPECT_NEAR(ink->top + ink->bottom, 23, 4);

    auto pressedInk = caption(render({.pressed = true}));
    ASSERT_TRUE(pressedInk);
    // Compared exactly, as the same glyphs must move by one whole pixel each way and not be laid
    // out afresh.
    EXPECT_EQ(*pressedInk, offset(*ink, 1, 1));

    Canvas focused = render({.isDefault = true, .focused = true});
    // The focus outline is dotted: pixels alternate along its top line, one pixel in from the bevel.
    const int y = 4;
    int dots = 0;
    for (int x = 4; x < 71; ++x) dots += focused.pixel(x, y) == DarkShadow;
    // The loop covers the 67 columns from 4 to 70; a dot on every other one, starting at 4, makes
    // 34.
    EXPECT_NEAR(dots, 34, 2);
    EXPECT_EQ(focused.pixel(4, y), DarkShadow);
    EXPECT_EQ(focused.pixel(5, y), ButtonFace);
    EXPECT_EQ(normal.pixel(4, y), ButtonFace);
}

TEST(ClassicLook, WindowFrameParts) {
    FontCache fonts;
    host::Image icon = makeStockIcon(StockIcon::Information, 16);
    // FrameLook holds only a pointer to the icon, so the icon must outlive this look and the
    // inactive copy made from it below.
    FrameLook look{.title = "Sample", .smallIcon = &icon};
    const host::Rect client{10, 40, 210, 140};
    host::Rect window = windowRectForClient(client);
    // The 5 spare pixels to the right and below leave background to inspect for paint that strays
    // outside the window.
    Canvas canvas(window.right + 5, window.bottom + 5, 0x008080);
    FrameParts parts = drawWindowFrame(canvas, fonts, window, look);
    // The round trip from client to window and back must be exact, or controls would sit off from
    // the drawn frame.
    EXPECT_EQ(parts.client, client);
    EXPECT_EQ(canvas.pixel(window.right - 1, window.bottom - 1), DarkShadow);
    EXPECT_EQ(canvas.pixel(window.left + 1, window.top + 1), ButtonHighlight);
    EXPECT_EQ(canvas.pixel(client.left + 5, client.top + 5), ButtonFace);
    EXPECT_EQ(canvas.pixel(window.right + 1, window.top), 0x008080u);  // nothing outside

    EXPECT_TRUE(parts.caption.contains(parts.icon.centre()));
    EXPECT_TRUE(parts.caption.contains(parts.closeBox.centre()));
    EXPECT_LE(parts.title.right, parts.closeBox.left);
    EXPECT_GE(parts.title.left, parts.icon.right);
    // Samples the far end of the title area, which the short title does not reach, so the pixel
    // shows the bare caption colour.
    EXPECT_EQ(canvas.pixel(parts.title.right - 2, parts.caption.top + 2), ActiveCaption);
    EXPECT_GT(testing::countIn(canvas, parts.title, CaptionText), 10);
    EXPECT_LT(testing::countIn(canvas, parts.icon, ActiveCaption), parts.icon.width() * parts.icon.height());
    EXPECT_GT(testing::countIn(canvas, parts.closeBox, ButtonText), 10);  // the X and the edge

    FrameLook inactive = look;
    inactive.active = false;
    drawWindowFrame(canvas, fonts, window, inactive);
    EXPECT_EQ(canvas.pixel(parts.title.right - 2, parts.caption.top + 2), InactiveCaption);
}

TEST(ClassicLook, PopupMenuItemsSeparatorAndHighlight) {
    FontCache fonts;
    std::vector<MenuItemLook> items{{.text = "&Disable", .highlighted = true}, {.text = "", .separator = true},
                                    {.text = "&Close\tAlt+F4"}, {.text = "Grey", .enabled = false}};
    MenuLayout layout = layoutPopupMenu(fonts, items);
    ASSERT_EQ(layout.items.size(), items.size());
    // Items must touch without gaps or overlaps, so that a point inside the list belongs to one
    // item.
    for (std::size_t i = 1; i < layout.items.size(); ++i) EXPECT_EQ(layout.items[i].top, layout.items[i - 1].bottom);
    EXPECT_LT(layout.items[1].height(), layout.items[0].height());
    // The '&' and the tab are markup and not drawn, so the item is compared with the visible words
    // alone.
    EXPECT_GT(layout.items[0].width(), fonts.measure(dialogFont(), "Close Alt+F4").width);

    Canvas canvas(layout.width + 20, layout.height + 20, 0x008080);
    drawPopupMenu(canvas, fonts, {10, 10}, items);
    // Layout rectangles are relative to the menu's corner, so they move by the same (10, 10) the
    // menu was painted at.
    auto at = [&](const host::Rect& r) { return offset(r, 10, 10); };
    host::Rect first = at(layout.items[0]);
    EXPECT_EQ(canvas.pixel(first.left + 1, first.top + 1), Highlight);
    EXPECT_GT(testing::countNearer(canvas, first, HighlightText, Highlight), 15);
    host::Rect close = at(layout.items[2]);
    EXPECT_EQ(canvas.pixel(close.left + 1, close.top + 1), Menu);
    EXPECT_GT(testing::countNearer(canvas, close, MenuText, Menu), 15);
    host::Rect separator = at(layout.items[1]);
    EXPECT_GT(testing::countIn(canvas, separator, ButtonShadow), separator.width() / 2);
    EXPECT_GT(testing::countIn(canvas, separator, ButtonHighlight), separator.width() / 2);
    host::Rect grey = at(layout.items[3]);
    // Exact black must be absent from the disabled item; its grey ink is counted by nearness
    // instead.
    EXPECT_EQ(testing::countIn(canvas, grey, MenuText), 0);
    EXPECT_GT(testing::countNearer(canvas, grey, GrayText, Menu), 5);
    EXPECT_EQ(canvas.pixel(10 + layout.width - 1, 10 + layout.height - 1), DarkShadow);
    EXPECT_EQ(canvas.pixel(10 + layout.width, 10), 0x008080u);
}

TEST(ClassicLook, StockIconsAreOpaqueShapesOnTransparency) {
    for (StockIcon kind : {StockIcon::Error, StockIcon::Warning, StockIcon::Information}) {
        host::Image icon = makeStockIcon(kind, 32);
        ASSERT_EQ(icon.pixels.size(), 32u * 32u);
        EXPECT_EQ(icon.pixels[0] >> 24, 0u);                 // corner transparent
        // Pixels are stored row by row with alpha in the top byte. Row 20, column 16 is on the
        // centre line and low enough to lie inside all three shapes.
        EXPECT_EQ(icon.pixels[20 * 32 + 16] >> 24, 0xFFu);  // body opaque
    }
    host::Image error = makeStockIcon(StockIcon::Error, 32);
    EXPECT_EQ(error.pixels[16 * 32 + 16], 0xFFFFFFFFu);  // the X crosses the centre
    EXPECT_EQ(error.pixels[16 * 32 + 5], 0xFFFF0000u);   // red around it
}

TEST(ClassicLook, MessageBoxLayoutFitsTextIconAndButtons) {
    FontCache fonts;
    MessageBoxLook look{.text = "Error in looking for Browse file", .icon = StockIcon::Error};
    MessageBoxLayout layout = layoutMessageBox(fonts, look);
    ASSERT_EQ(layout.buttons.size(), 1u);
    // At least the width of the unwrapped text, so this short message stays on one line.
    EXPECT_GE(layout.text.width(), fonts.measure(dialogFont(), look.text).width);
    EXPECT_GT(layout.text.left, layout.icon.right);
    EXPECT_GT(layout.buttons[0].top, std::max(layout.text.bottom, layout.icon.bottom));
    // One pixel of tolerance covers halving an odd width.
    EXPECT_NEAR(layout.buttons[0].centre().x, layout.width / 2, 1);
    EXPECT_LT(layout.buttons[0].bottom, layout.height);
    EXPECT_LT(layout.text.right, layout.width);

    MessageBoxLook two{.text = "Line one\nLine two", .icon = {}, .buttons = {"&Yes", "&No"}, .defaultButton = 1};
    MessageBoxLayout twoLayout = layoutMessageBox(fonts, two);
    ASSERT_EQ(twoLayout.buttons.size(), 2u);
    EXPECT_LT(twoLayout.buttons[0].right, twoLayout.buttons[1].left);
    // A line break adds exactly one line height, with no extra spacing between lines.
    EXPECT_EQ(twoLayout.text.height(), 2 * fonts.lineMetrics(dialogFont()).height);
    Canvas canvas(twoLayout.width, twoLayout.height, 0xFFFFFF);
    drawMessageBox(canvas, fonts, two, twoLayout);
    // The default button shows its black outer frame at the corner, where the other button has its
    // bevel highlight.
    EXPECT_EQ(canvas.pixel(twoLayout.buttons[1].left, twoLayout.buttons[1].top), WindowFrame);  // default
    EXPECT_EQ(canvas.pixel(twoLayout.buttons[0].left, twoLayout.buttons[0].top), ButtonHighlight);
}

}  // namespace
}  // namespace win32::paint
