/*
 * Checks point rounding, mnemonic parsing, font fallback, measuring, drawing and wrapping with the
 * faces installed on the machine. Most expectations on text compare one measure with another,
 * because exact pixel counts depend on the face. The drawing cases render onto a small white
 * canvas and look at which pixels changed. The fixture gives each of its tests a new font cache,
 * so none relies on glyphs loaded by another.
 */
#include "win32/paint/text.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "win32/paint/test_util.h"

namespace win32::paint {
namespace {

constexpr Colour kWhite = 0xFFFFFF, kBlack = 0x000000;

class Text : public ::testing::Test {
protected:
    FontCache fonts;
    FontRequest font = dialogFont();
};

TEST(TextUnits, PointsToPixelsRoundsLikeDialogFonts) {
    struct Case {
        int points, dpi, pixels;
    };
    // Pixels are points * dpi / 72 to the nearest: 8 at 96 is 10.67 and goes up to 11, 10 at 96 is
    // 13.33 and goes down to 13, and 12 at 72 stays 12.
    for (Case c : {Case{8, 96, 11}, {9, 96, 12}, {10, 96, 13}, {8, 120, 13}, {12, 72, 12}})
        EXPECT_EQ(pointsToPixels(c.points, c.dpi), c.pixels) << c.points << "pt at " << c.dpi;
    EXPECT_EQ(dialogFont().pixelHeight, 11);
    EXPECT_TRUE(captionFont().bold);
}

TEST(TextUnits, MnemonicAmpersands) {
    struct Case {
        const char* in;
        const char* shown;
        std::size_t underline;
        char key;  // what chooses it, in lower case
    };
    constexpr auto none = std::string::npos;
    // The cases cover a mark at the start and inside, an escaped pair, a pair followed by a mark,
    // a second mark that is ignored, a trailing ampersand and empty text.
    for (Case c : {Case{"&Close", "Close", 0, 'c'}, {"Save &As", "Save As", 5, 'a'}, {"a&&b", "a&b", none, 0},
                   {"&&&x", "&x", 1, 'x'}, {"&a&b", "ab", 0, 'a'}, {"end&", "end", none, 0}, {"", "", none, 0}}) {
        EXPECT_EQ(mnemonicKey(c.in), c.key) << c.in;
        MnemonicText m = stripMnemonic(c.in);
        EXPECT_EQ(m.text, c.shown) << c.in;
        EXPECT_EQ(m.underline, c.underline) << c.in;
    }
}

TEST_F(Text, AnUnknownFamilyFallsBackToAnInstalledFace) {
    std::string file = fonts.fontFile(font);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_FALSE(fonts.familyName(font).empty());
    FontRequest nonsense{"No Such Family Harnolt", 11, false};
    EXPECT_TRUE(std::filesystem::exists(fonts.fontFile(nonsense)));
}

TEST_F(Text, MeasuresLinesByFontAndText) {
    TextMetrics m = fonts.measure(font, "Sample");
    EXPECT_GT(m.width, 0);
    EXPECT_GE(m.height, font.pixelHeight);
    EXPECT_GT(m.ascent, 0);
    EXPECT_LT(m.ascent, m.height);
    EXPECT_EQ(fonts.measure(font, "").width, 0);
    EXPECT_GT(fonts.measure(font, "Sample text").width, m.width);
    EXPECT_GT(fonts.measure(captionFont(), "Sample").width, m.width);  // bold is wider
    EXPECT_GT(fonts.measure({font.family, 22, false}, "Sample").height, m.height);
    EXPECT_EQ(fonts.measure(font, "&Disable", TextMnemonic).width, fonts.measure(font, "Disable").width);
    // Without the flag the ampersand is an ordinary character and takes room.
    EXPECT_GT(fonts.measure(font, "&Disable").width, fonts.measure(font, "Disable").width);
    // UTF-8: one glyph for a two-byte letter; a cut sequence still measures.
    EXPECT_GT(fonts.measure(font, "\xC3\xA9").width, 0);
    // Decoding the two bytes as separate characters would give two glyphs; staying narrower than
    // "ee" rules out a pair that wide.
    EXPECT_LT(fonts.measure(font, "\xC3\xA9").width, fonts.measure(font, "ee").width);
    EXPECT_GT(fonts.measure(font, "a\xC3").width, fonts.measure(font, "a").width);
    // A dialog's base unit stays near the 8-point classic value of 6 pixels.
    EXPECT_GE(fonts.averageCharWidth(font), 5);
    EXPECT_LE(fonts.averageCharWidth(font), 8);
}

TEST_F(Text, DrawsGreyEdgedInkInsideTheMeasuredBox) {
    const std::string text = "Harnolt Sample 60%";
    Canvas canvas(200, 40, kWhite);
    fonts.draw(canvas, font, {10, 12}, text, kBlack);
    TextMetrics m = fonts.measure(font, text);
    // Any pixel that is not pure white counts as ink, so faint edges must lie inside the measured
    // box too.
    auto ink = testing::boundsWhere(canvas, [](Colour c) { return c != kWhite; });
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->left, 10);
    EXPECT_GE(ink->top, 12);
    EXPECT_LE(ink->right, 10 + m.width);
    EXPECT_LE(ink->bottom, 12 + m.height);
    EXPECT_GT(ink->width(), m.width / 2);  // the ink spans the text, not one glyph
    int dark = 0, grey = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            Colour c = canvas.pixel(x, y);
            EXPECT_EQ(c & 0xFF, (c >> 16) & 0xFF) << "black on white stays grey";
            if ((c & 0xFF) < 0x40) ++dark;
            else if (c != kWhite) ++grey;
        }
    EXPECT_GT(dark, 40);
    EXPECT_GT(grey, 10);  // anti-aliased edges
}

TEST_F(Text, MnemonicUnderlinesOnlyTheMarkedLetter) {
    auto render = [&](std::string_view text, unsigned flags) {
        Canvas canvas(120, 30, kWhite);
        fonts.draw(canvas, font, {5, 5}, text, kBlack, flags);
        return canvas;
    };
    Canvas plain = render("Disable", TextPlain);
    Canvas marked = render("&Disable", TextMnemonic);
    Canvas hidden = render("&Disable", TextMnemonic | TextHideMnemonic);
    Canvas second = render("D&isable", TextMnemonic);

    // Hiding the mark must leave the same pixels as text that had no ampersand.
    EXPECT_EQ(hidden.image().pixels, plain.image().pixels);
    auto changed = [&](const Canvas& c) { return testing::differences(c, plain); };
    int baseline = 5 + fonts.lineMetrics(font).ascent;
    int widthOfD = fonts.measure(font, "D").width;
    auto first = changed(marked);
    ASSERT_TRUE(first);
    // The comparison with the plain rendering leaves just the underline: one row high, directly
    // below the baseline row and as wide as the letter's advance. D and i suit this because
    // neither has a descender that would already darken that row.
    EXPECT_EQ(*first, (host::Rect{5, baseline + 1, 5 + widthOfD, baseline + 2}));
    // The underline is solid, with no blended pixels.
    EXPECT_EQ(testing::countIn(marked, *first, kBlack), widthOfD);
    auto next = changed(second);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->left, 5 + widthOfD);
    EXPECT_EQ(next->width(), fonts.measure(font, "i").width);
}

TEST_F(Text, WrapsAtSpacesAndLineBreaks) {
    // The width is exactly that of the first three words, so they fit with nothing to spare and
    // the next word must start a new line.
    int width = fonts.measure(font, "Error in looking").width;
    auto lines = fonts.wrap(font, "Error in looking for Browse file\nsecond", width);
    // The number of lines between the first and last depends on the face, so only a minimum is
    // fixed.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Error in looking");
    EXPECT_EQ(lines.back(), "second");
    for (const auto& line : lines) EXPECT_LE(fonts.measure(font, line).width, width) << line;
    // One pixel is too narrow for the word, which must come back whole and without an empty line
    // before it.
    EXPECT_EQ(fonts.wrap(font, "Unbreakable", 1), std::vector<std::string>{"Unbreakable"});
}

}  // namespace
}  // namespace win32::paint
