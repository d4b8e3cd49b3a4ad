#include "host/x11/text_encoding.h"

#include <gtest/gtest.h>

namespace host::x11 {
namespace {

struct Case {
    const char* windows1252;
    const char* utf8;
    bool sameInLatin1;
};

TEST(TextEncoding, Windows1252TitlesBecomeUtf8) {
    const Case cases[] = {
        {"Harnolt", "Harnolt", true},
        {"Caf\xE9", "Caf\xC3\xA9", true},                       // Latin-1 range: é
        {"\x80 5", "\xE2\x82\xAC 5", false},                    // euro sign, only in 1252
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D", false},
        {"\x81", "\xC2\x81", false},                            // undefined in 1252: kept as C1
        {"\xFF", "\xC3\xBF", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windows1252ToUtf8(c.windows1252), c.utf8) << c.windows1252;
        EXPECT_EQ(sameInLatin1(c.windows1252), c.sameInLatin1) << c.windows1252;
        if (c.sameInLatin1) {
            EXPECT_EQ(latin1ToUtf8(c.windows1252), c.utf8);
        }
    }
}

}  // namespace
}  // namespace host::x11
