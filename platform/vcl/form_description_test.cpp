/*
 * Checks parseFormDescription from outside with one text holding every kind of value, a table of
 * broken texts with a part of the message each must give, and nesting at and far beyond the bound.
 * Refusals are caught by hand so that the message can be examined, not just the exception's type.
 */
#include "vcl/form_description.h"

#include <gtest/gtest.h>

#include "vcl/sysutils.h"

namespace {

using vcl::DfmValue;
using vcl::parseFormDescription;

TEST(FormDescription, ReadsValuesOfEveryKindAndNestedObjects) {
    const auto root = parseFormDescription(R"(object form1: Tform1
  Left = -12
  Caption = 'it''s '#39'ok'#39 +
    ' here'
  Font.Style = [fsBold, fsItalic]
  Empty = []
  Icon.Data = {
    0A1b
    FF}
  KeyPreview = True
  object PopupMenu1: TPopupMenu
    object Close1: TMenuItem
      Caption = '&Close'
    end
  end
end
)");
    EXPECT_EQ(root.name, "form1");
    EXPECT_EQ(root.className, "Tform1");
    ASSERT_EQ(root.properties.size(), 6u);
    EXPECT_EQ(root.properties[0].second.integer, -12);
    // Five pieces make this text: 'it''s ' gives it's and a space, #39 a quote, then 'ok', #39
    // again, and ' here' joined across the line break by '+'.
    EXPECT_EQ(root.properties[1].second.text, "it's 'ok' here");
    EXPECT_EQ(root.properties[2].first, "Font.Style");
    EXPECT_EQ(root.properties[2].second.set, (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_EQ(root.properties[3].second.kind, DfmValue::Kind::Set);
    EXPECT_TRUE(root.properties[3].second.set.empty());
    EXPECT_EQ(root.properties[4].second.data, (std::vector<std::uint8_t>{0x0A, 0x1B, 0xFF}));
    EXPECT_EQ(root.properties[5].second.kind, DfmValue::Kind::Identifier);
    ASSERT_EQ(root.children.size(), 1u);
    ASSERT_EQ(root.children[0].children.size(), 1u);
    EXPECT_EQ(root.children[0].children[0].properties[0].second.text, "&Close");
}

TEST(FormDescription, MalformedTextNamesTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"object a: T\n  X = 'open\nend\n", "line 2"},
        {"object a: T\n  X = {0A1}\nend\n", "line 2"},
        {"object a: T\n  X = 1\n", "'end' expected"},
        {"object a: T\nend\nend\n", "text after"},
        {"object a T\nend\n", "':' expected"},
        {"", "'object' expected"},
        // A long code must not wrap round to a small one ('A' is 65 modulo 2^64).
        {"object a: T\n  X = #18446744073709551681\nend\n", "bad character code"},
        {"object a: T\n  X = #256\nend\n", "bad character code"},
    };
    for (auto [text, expected] : cases) {
        try {
            parseFormDescription(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EReadError& e) {
            EXPECT_NE(e.Message.find(expected), std::string::npos) << e.Message;
        }
    }
}

TEST(FormDescription, NestingBeyondTheBoundIsRefusedNotAStackOverflow) {
    // Builds objects one inside the other: 256 of them must still pass, while 25000 must stop at
    // the 257th 'object'.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "object o: T\n";
        for (int i = 0; i < depth; ++i) text += "end\n";
        return text;
    };
    EXPECT_NO_THROW(parseFormDescription(nested(vcl::kMaxFormNesting)));
    try {
        parseFormDescription(nested(25000));
        ADD_FAILURE() << "accepted";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message.find("nested deeper"), std::string::npos) << e.Message;
    }
}

}  // namespace
