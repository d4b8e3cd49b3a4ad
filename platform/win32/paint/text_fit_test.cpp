#include "win32/paint/text_fit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "win32/paint/classic_look.h"

namespace win32::paint {
namespace {

// Rectangles are made from the face's own measures, so the cases hold for any face.
TEST(TextFit, EachKindOfLabelByTheRoomTheClassicLookGivesIt) {
    FontCache fonts;
    FontRequest font = dialogFont();
    const int line = fonts.lineMetrics(font).height;
    const int status = fonts.measure(font, "Uninstall successful completed.").width;
    const int close = fonts.measure(font, "Close").width;
    const int item = 17 + 4;  // a menu item's height

    // A menu item's text starts after the check column and keeps the right margin.
    host::Rect itemArea = menuItemTextArea({0, 0, 100, item});
    const int menuPads = 100 - itemArea.width();
    // A button's caption sits inside the default frame and the bevel: 3 pixels each side.
    const int buttonPads = 100 - buttonCaptionArea({0, 0, 100, 30}, true).width();
    EXPECT_EQ(buttonPads, 6);

    struct Case {
        host::Label label;
        bool fits;
    };
    const Case cases[] = {
            {{"static", "Uninstall successful completed.", {10, 10, 10 + status, 10 + line}}, true},
            {{"static", "Uninstall successful completed.", {10, 10, 10 + status - 1, 10 + line}}, false},
            // Wrapped to two lines: whole only when both lines are there.
            {{"static", "Uninstall successful completed.", {0, 0, status * 3 / 4, 2 * line}}, true},
            {{"static", "Uninstall successful completed.", {0, 0, status * 3 / 4, 2 * line - 1}}, false},
            {{"static", "Uninstallsuccessfulcompleted.", {0, 0, status / 2, 4 * line}}, false},  // one long word
            {{"button", "&Close", {0, 0, close + buttonPads, line + buttonPads}}, true},
            {{"button", "&Close", {0, 0, close + buttonPads - 1, line + buttonPads}}, false},
            {{"button", "&Close", {0, 0, close + buttonPads, line + buttonPads - 1}}, false},
            {{"menuitem", "&Close", {0, 0, close + menuPads, item}}, true},
            {{"menuitem", "&Close", {0, 0, close + menuPads - 1, item}}, false},
            {{"menuitem", "&Close\tClose", {0, 0, close + menuPads + close - 1, item}}, false},
            {{"icon", "a long name that is not shown", {0, 0, 1, 1}}, true},
            {{"separator", "", {0, 0, 1, 1}}, true},
    };
    std::vector<host::Label> labels;
    std::vector<std::string> cut;
    for (const Case& c : cases) {
        EXPECT_EQ(textShowsWhole(fonts, c.label), c.fits) << c.label.role << " '" << c.label.text << "' in "
                                                          << c.label.rect.width() << "x" << c.label.rect.height();
        labels.push_back(c.label);
        if (!c.fits) cut.push_back(c.label.role + " '" + c.label.text + "'");
    }
    std::vector<std::string> reported = cutTexts(fonts, labels);
    ASSERT_EQ(reported.size(), cut.size());
    for (std::size_t i = 0; i < cut.size(); ++i) EXPECT_THAT(reported[i], ::testing::StartsWith(cut[i])) << i;
}

}  // namespace
}  // namespace win32::paint
