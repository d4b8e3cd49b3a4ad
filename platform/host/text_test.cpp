#include "host/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>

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

// The blocks the folding covers: ASCII, Latin-1, Latin Extended-A, Greek and Coptic, Cyrillic
// and its supplement.
bool inFoldedScripts(char32_t c) {
    return c <= 0x17F || (c >= 0x370 && c <= 0x3FF) || (c >= 0x400 && c <= 0x52F);
}

std::string utf8Of(char32_t c) {
    std::string out;
    appendUtf8(out, c);
    return out;
}

// The C library's case mapping in a UTF-8 locale, for the length of a test.
class Utf8Locale {
public:
    Utf8Locale() : previous_(std::setlocale(LC_CTYPE, nullptr)) {
        available_ = std::setlocale(LC_CTYPE, "C.UTF-8") || std::setlocale(LC_CTYPE, "en_US.UTF-8");
    }
    ~Utf8Locale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    bool available() const { return available_; }

private:
    std::string previous_;
    bool available_ = false;
};

// Every character of one or two bytes against the reference: a character of the folded scripts
// folds to the small letter of its capital (towlower of towupper, which takes a final sigma or a
// symbol form to the letter) when that is one of their letters of the same length; every other
// character, and a letter whose partner is longer or elsewhere (dotted capital I), stays.
TEST(TextCase, FoldingAgreesWithTheLocalesCaseMappingOverEveryTwoByteCharacter) {
    Utf8Locale locale;
    if (!locale.available()) GTEST_SKIP() << "no UTF-8 locale for the reference";
    for (char32_t c = 1; c < 0x800; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const auto reference = char32_t(std::towlower(std::towupper(wint_t(c))));
        const bool sameLength = (c < 0x80) == (reference < 0x80) && reference < 0x800;
        const char32_t expected =
            inFoldedScripts(c) && inFoldedScripts(reference) && sameLength ? reference : c;
        EXPECT_EQ(foldCase(utf8Of(c)), utf8Of(expected)) << "U+" << std::hex << std::uppercase << unsigned(c);
    }
}

struct Conversion {
    std::u16string utf16;
    std::string utf8;             // with LoneSurrogates::Replaced
    std::string unescaped;        // with LoneSurrogates::Unescaped
};

TEST(TextConversion, Utf16AndUtf8) {
    const Conversion cases[] = {
        {u"", "", ""},
        {u"Harnolt", "Harnolt", "Harnolt"},
        {u"Caf\u00E9 \u20AC", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // a surrogate pair
        {u"a\xD83Dz", "a\xEF\xBF\xBDz", "a?z"},                      // a high surrogate alone
        {u"\xDE00", "\xEF\xBF\xBD", "?"},                             // a low one alone
        {u"x\xDCE9", "x\xEF\xBF\xBD", "x\xE9"},                       // an escaped byte
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8FromUtf16(c.utf16), c.utf8);
        EXPECT_EQ(utf8FromUtf16(c.utf16, LoneSurrogates::Unescaped), c.unescaped);
        EXPECT_EQ(hasLoneSurrogate(c.utf16), c.utf8.find("\xEF\xBF\xBD") != std::string::npos);
        EXPECT_EQ(utf16FromLittleEndian(littleEndianFromUtf16(c.utf16).data(), 2 * c.utf16.size()), c.utf16);
    }
    // Any bytes come back through UTF-16 unchanged: not UTF-8 (a lone lead, an overlong form, an
    // encoded surrogate, past U+10FFFF) travels escaped.
    for (const std::string bytes :
         {"Caf\xC3\xA9 \xF0\x9F\x98\x80", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF\xFE"}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(utf8FromUtf16(utf16FromUtf8(bytes), LoneSurrogates::Unescaped), bytes);
    }
    EXPECT_EQ(utf16FromUtf8("\xC0\x80"), (std::u16string{0xDCC0, 0xDC80}));
    EXPECT_EQ(validUtf8("a\xC0\x80\xC3\xA9"), "a\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9");
    EXPECT_EQ(utf8FromLatin1("Caf\xE9"), "Caf\xC3\xA9");
}

// A name's length is what its conversion holds: a limit of 255 units cannot be passed by bytes
// the count skips (stray continuation bytes, Latin-1 text, lead bytes of no character).
TEST(TextConversion, Utf16LengthCountsWhatTheConversionMakes) {
    const struct {
        std::string text;
        std::size_t units;
    } cases[] = {
        {"", 0},
        {"k\xC3\xA9\xE2\x82\xAC", 3},                              // k, é, €
        {"\xF0\x9F\x98\x80", 2},                                   // a surrogate pair
        {"\xA9 \xB0 \xBD", 5},                                      // Latin-1 ©, °, ½: continuation bytes
        {std::string(255, 'k') + std::string(1000, '\x80'), 1255},  // strays after a name
        {"\xF0\xF5\xFF", 3},                                       // leads of no character: one each
        {"\xF0\x9F\x98", 3},                                       // a pair cut short
        {"\xC0\x80\xED\xA0\x80", 5},                               // overlong, an encoded surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(utf16Length(c.text), c.units);
        EXPECT_EQ(utf16FromUtf8(c.text).size(), c.units);
    }
}

}  // namespace
}  // namespace host
