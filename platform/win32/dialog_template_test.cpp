#include "win32/dialog_template.h"

#include <gtest/gtest.h>

#include "testdata/resource_session.h"
#include "testdata/sample_ids.h"
#include "win32/dialogs/template_builder_test_util.h"
#include "win32api/resource_constants.h"

namespace {

using DialogTemplates = resource_tests::ResourceSession;
using dialog_tests::kButton;
using dialog_tests::TemplateBuilder;

TEST_F(DialogTemplates, TheSampleDialogReadsBackFieldByField) {
    std::string why;
    auto t = win32::parseDialogTemplate(bytesOf(MAKEINTRESOURCEA(IDD_SAMPLE), RT_DIALOG), &why);
    // The lines below dereference t, so a refused template must end the test here, with the reason
    // printed.
    ASSERT_TRUE(t) << why;
    EXPECT_EQ(t->version, 1);
    EXPECT_EQ(t->signature, 0xFFFF);
    EXPECT_EQ(t->helpId, 0u);
    EXPECT_EQ(t->style, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(t->exStyle, WS_EX_APPWINDOW);
    EXPECT_EQ((std::array{t->x, t->y, t->cx, t->cy}), (std::array<std::int16_t, 4>{10, 20, 186, 95}));
    EXPECT_TRUE(t->menu.empty());
    EXPECT_TRUE(t->windowClass.empty());
    EXPECT_EQ(t->title, "Sample setup");
    EXPECT_TRUE(t->hasFont);
    EXPECT_EQ(t->pointSize, 8);
    EXPECT_EQ(t->weight, 400);
    EXPECT_EQ(t->italic, 0);
    EXPECT_EQ(t->charset, 1);
    EXPECT_EQ(t->typeface, "MS Shell Dlg");

    // "OK" ends its item on a DWORD boundary, "Odd" and "Cancel" do not: the next item is padded.
    struct Expected {
        std::uint32_t id;
        win32::TemplateName windowClass;
        std::string text;
        // In the order x, y, cx, cy, in dialog units.
        std::array<std::int16_t, 4> place;
        std::uint32_t style;
        std::uint32_t exStyle;
    } expected[] = {
        {1, {0x80, ""}, "OK", {129, 74, 50, 14}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x1 /* BS_DEFPUSHBUTTON */, 0},
        {IDC_NOTE, {0x82, ""}, "Odd", {7, 7, 172, 8}, WS_CHILD | WS_VISIBLE | WS_GROUP /* SS_LEFT */, 0},
        {IDC_PROGRESS, {std::nullopt, "msctls_progress32"}, "", {7, 40, 172, 14},
         WS_CHILD | WS_VISIBLE | WS_BORDER | 0x1 /* PBS_SMOOTH */, 0},
        {2, {0x80, ""}, "Cancel", {72, 74, 50, 14}, WS_CHILD | WS_VISIBLE | WS_DISABLED, WS_EX_STATICEDGE},
    };
    // A different count must stop the test, since the loop indexes expected by the parsed items.
    ASSERT_EQ(t->items.size(), std::size(expected));
    for (std::size_t k = 0; k < t->items.size(); ++k) {
        const auto& item = t->items[k];
        const auto& e = expected[k];
        SCOPED_TRACE("control " + std::to_string(k));
        EXPECT_EQ(item.id, e.id);
        EXPECT_EQ(item.windowClass, e.windowClass);
        // An ordinal title would leave the text empty and pass for the progress bar, whose title
        // is empty, so its absence is checked by itself.
        EXPECT_FALSE(item.title.ordinal);
        EXPECT_EQ(item.title.text, e.text);
        EXPECT_EQ((std::array{item.x, item.y, item.cx, item.cy}), e.place);
        EXPECT_EQ(item.style, e.style);
        EXPECT_EQ(item.exStyle, e.exStyle);
        EXPECT_EQ(item.helpId, 0u);
        EXPECT_TRUE(item.extra.empty());
    }
}

TEST_F(DialogTemplates, ItemsStartOnDwordBoundaries) {
    auto bytes = bytesOf(MAKEINTRESOURCEA(IDD_SAMPLE), RT_DIALOG);
    // Header 26 bytes, menu and class 2 each, "Sample setup" 26, font 6 + "MS Shell Dlg" 26: 88.
    // Items: 24 fixed + class + text + 2: OK 36, Odd 38+2, progress 24+36+2+2 = 64, Cancel 44.
    const std::size_t starts[] = {88, 124, 164, 228};
    // The same styles as in the field test, as plain numbers: 0x50010001 is WS_CHILD 0x40000000,
    // WS_VISIBLE 0x10000000, WS_TABSTOP 0x00010000 and the button's 0x1.
    const std::uint32_t styles[] = {0x50010001, 0x50020000, 0x50800001, 0x58000000};
    for (std::size_t k = 0; k < 4; ++k) {
        // The style follows the help id and the extended style, four bytes each: the first item
        // starts at 88, so its style is at 96. The raw bytes are read here, without the parser, to
        // confirm the padding itself.
        std::size_t style = starts[k] + 8;
        // Bytes are stored lowest first; the top one is widened to unsigned before its shift so
        // that it cannot reach the sign bit of an int.
        EXPECT_EQ(bytes[style] | bytes[style + 1] << 8 | bytes[style + 2] << 16 | std::uint32_t(bytes[style + 3]) << 24,
                  styles[k])
            << "control " << k;
    }
    // The last item ends the resource at 272 bytes, with nothing after it.
    EXPECT_EQ(bytes.size(), 228u + 44u);
}

// The plain form a program builds in memory reads as the extended one, without what it lacks.
TEST(PlainDialogTemplates, ReadFieldByFieldLikeTheExtendedForm) {
    TemplateBuilder t(WS_POPUP | WS_CAPTION, 5, 6, 120, 60, "Plain", "MS Sans Serif", 8, WS_EX_TOOLWINDOW);
    t.add({kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_VISIBLE, 35, 35, 50, 14, WS_EX_TOOLWINDOW})
        .add({std::string("msctls_progress32"), "", 1003, WS_VISIBLE, 5, 5, 100, 10});
    std::string why;
    auto plain = win32::parseDialogTemplate(t.plainBytes(), &why);
    ASSERT_TRUE(plain) << why;
    EXPECT_EQ(plain->version, 0);
    EXPECT_EQ(plain->style, DS_SETFONT | WS_POPUP | WS_CAPTION);
    EXPECT_EQ(plain->exStyle, WS_EX_TOOLWINDOW);
    EXPECT_EQ((std::array{plain->x, plain->y, plain->cx, plain->cy}), (std::array<std::int16_t, 4>{5, 6, 120, 60}));
    EXPECT_EQ(plain->title, "Plain");
    EXPECT_TRUE(plain->hasFont);
    EXPECT_EQ(plain->pointSize, 8);
    EXPECT_EQ(plain->typeface, "MS Sans Serif");
    auto extended = win32::parseDialogTemplate(t.bytes());
    ASSERT_TRUE(extended);
    ASSERT_EQ(plain->items.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(plain->items[i].id, extended->items[i].id);
        EXPECT_EQ(plain->items[i].style, extended->items[i].style);
        EXPECT_EQ(plain->items[i].exStyle, extended->items[i].exStyle);
        EXPECT_EQ(plain->items[i].windowClass, extended->items[i].windowClass);
        EXPECT_EQ(plain->items[i].title, extended->items[i].title);
        EXPECT_EQ((std::array{plain->items[i].x, plain->items[i].cy}), (std::array{extended->items[i].x, extended->items[i].cy}));
    }
    const std::vector<std::uint8_t> bytes = t.plainBytes();
    EXPECT_FALSE(win32::parseDialogTemplate(std::span(bytes).first(bytes.size() - 1))) << "a control cut short";
}

TEST_F(DialogTemplates, ACutTemplateIsRefusedWithTheReason) {
    auto bytes = bytesOf(MAKEINTRESOURCEA(IDD_SAMPLE), RT_DIALOG);
    struct Case {
        std::size_t keep;
        const char* why;
    } cases[] = {{2, "the dialog's header is cut short"},
                 {40, "the dialog's header is cut short"},
                 {bytes.size() - 1, "control 4 of 4 is cut short"}};
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(win32::parseDialogTemplate(bytes.first(c.keep), &why));
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
