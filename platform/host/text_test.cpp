#include "host/text.h"

#include <gtest/gtest.h>

namespace host {
namespace {

int sign(int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }

struct CaseOrder {
    const char* a;
    const char* b;
    int order;  // of the folded texts
};

// The comparison walks the texts without folding them first; it must order as the folded texts do.
TEST(TextCase, ComparisonOrdersAsTheFoldedTextsDo) {
    const CaseOrder cases[] = {
        {"Software", "SOFTWARE", 0},
        {"abc", "ABD", -1},
        {"ab", "ABC", -1},
        {"", "", 0},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 0},       // Été, éTÉ
        {"\xD0\x9F", "\xD0\xBF", 0},                          // Cyrillic Pe
        {"z", "\xC3\xA9", -1},                                // ASCII before any two-byte letter
        {"\xC3", "\xC3\xA9", -1},                             // a lone lead byte, then the end
        {"\xC3" "a", "\xC3\x81", -1},                         // a lone lead byte, then an ASCII letter
        {"\xFF\xFE", "\xFF\xFE", 0},                          // not UTF-8: kept byte for byte
    };
    for (const CaseOrder& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign(compareIgnoringCase(c.a, c.b)), c.order);
        EXPECT_EQ(sign(compareIgnoringCase(c.b, c.a)), -c.order);
        EXPECT_EQ(sign(foldCase(c.a).compare(foldCase(c.b))), c.order);
    }
    EXPECT_EQ(foldCase("HKEY_\xC3\x89T\xC3\x89"), "hkey_\xC3\xA9t\xC3\xA9");
}

}  // namespace
}  // namespace host
