/*
 * Pins the exact bytes wmName and netWmName give for a table of titles, feeds the compound ones
 * back through utf8FromCompoundText, then tries that decoder on hand-written escapes.
 */
#include "host/x11/text_encoding.h"

#include <gtest/gtest.h>

namespace host::x11 {
namespace {

struct Case {
    const char* title;  // UTF-8, as the programs hold it
    bool compoundText;
    std::string wmName;
    std::string netWmName;
};

TEST(TextEncoding, ANameIsLatin1WhereItCanBeAndCompoundTextWhereNot) {
    // In the fourth row é is Latin-1, so it closes the first UTF-8 segment and goes out as the
    // single byte E9 before Ж opens another.
    const Case cases[] = {
        {"Harnolt", false, "Harnolt", "Harnolt"},
        {"Caf\xC3\xA9 \xC3\xBF", false, "Caf\xE9 \xFF", "Caf\xC3\xA9 \xC3\xBF"},
        {"5 \xE2\x82\xAC", true, "5 \x1B%G\xE2\x82\xAC\x1B%@", "5 \xE2\x82\xAC"},
        {"\xCE\xA9\xC3\xA9\xD0\x96", true, "\x1B%G\xCE\xA9\x1B%@\xE9\x1B%G\xD0\x96\x1B%@", "\xCE\xA9\xC3\xA9\xD0\x96"},
        {"\xC2\x85", true, "\x1B%G\xC2\x85\x1B%@", "\xC2\x85"},                       // a C1 control is no STRING
        {"a\xE9z", true, "a\x1B%G\xEF\xBF\xBD\x1B%@z", "a\xEF\xBF\xBDz"},             // not UTF-8
        {"\xF0\x9F\x98\x80", true, "\x1B%G\xF0\x9F\x98\x80\x1B%@", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const WmName name = wmName(c.title);
        EXPECT_EQ(name.compoundText, c.compoundText);
        EXPECT_EQ(name.bytes, c.wmName);
        EXPECT_EQ(netWmName(c.title), c.netWmName);
        // Compared with netWmName, not title: the stray E9 in "a\xE9z" has already become U+FFFD
        // and cannot come back.
        if (c.compoundText) {
            EXPECT_EQ(utf8FromCompoundText(name.bytes), c.netWmName);
        }
    }
}

TEST(TextEncoding, CompoundTextOfOtherSetsIsNotGuessed) {
    EXPECT_EQ(utf8FromCompoundText("a\x1B(Bb\x1B-A\xE9"), "ab\xC3\xA9");  // the initial sets named again
    // Refused at the escape; skipping it would turn D9 into the Latin-1 letter Ù.
    EXPECT_EQ(utf8FromCompoundText("\x1B-F\xD9"), std::nullopt);           // Greek in GR
    EXPECT_EQ(utf8FromCompoundText("\x1B%Gopen"), std::nullopt);           // a segment left open
}

}  // namespace
}  // namespace host::x11
