// Text rules shared by every layer.
//
// The programs' 8-bit code page is UTF-8: every text an "A" call passes or returns (titles,
// paths, registry names and data, control texts) is UTF-8 bytes, and the UTF-16 that resources and
// .reg files hold is converted here, in one pair of converters.
//
// Windows compares names (registry keys, paths, classes, resource names) without regard to case.
// The letters folded are ASCII's and, beyond it, those of Latin-1, Latin Extended-A, Greek and
// Coptic, and Cyrillic with its supplement (U+0080..U+017F, U+0370..U+052F), each to the small
// letter of its capital when that has the same length in bytes (as the C library's towlower and
// towupper map them in a UTF-8 locale; text_test checks every two-byte character against them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string lowerAscii(std::string_view text);
// The text with every letter folded (see above); as long as the text, and bytes that are not
// UTF-8 kept as they are.
std::string foldCase(std::string_view text);
bool equalIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);
// Three-way comparison of the case-folded texts (< 0, 0, > 0).
int compareIgnoringCase(std::string_view a, std::string_view b);

// How many UTF-16 code units the UTF-8 text takes (what Windows counts a name's length in): as
// many as utf16FromUtf8 makes of it, a byte that starts no character one.
std::size_t utf16Length(std::string_view text);

// The code point of the UTF-8 character at text[i] and its length in bytes; nothing where the
// bytes there are not the shortest form of a character (an encoded surrogate included).
struct Utf8Character {
    char32_t code;
    std::size_t length;
};
std::optional<Utf8Character> utf8CharacterAt(std::string_view text, std::size_t i);
// One code point from the UTF-8 text at text[i], advancing i past it; a byte that starts no
// character gives U+FFFD and is passed alone.
char32_t nextCodePoint(std::string_view text, std::size_t& i);
void appendUtf8(std::string& out, char32_t code);

// What becomes of a lone surrogate (half of a pair without the other half) in UTF-8.
enum class LoneSurrogates {
    Replaced,  // U+FFFD
    // U+DC80..U+DCFF give back the byte utf16FromUtf8 escaped into them, any other one '?'
    Unescaped,
};
std::string utf8FromUtf16(std::u16string_view units, LoneSurrogates lone = LoneSurrogates::Replaced);
// Bytes that are not UTF-8 become lone low surrogates U+DC80..U+DCFF, so that any bytes come back
// unchanged through utf8FromUtf16(..., Unescaped).
std::u16string utf16FromUtf8(std::string_view text);
bool hasLoneSurrogate(std::u16string_view units);
// UTF-16LE bytes (an odd last byte ignored) as code units, and back.
std::u16string utf16FromLittleEndian(const std::uint8_t* bytes, std::size_t count);
std::vector<std::uint8_t> littleEndianFromUtf16(std::u16string_view units);

std::string utf8FromLatin1(std::string_view text);
// The text with every byte that starts no UTF-8 character replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// The value of a hex digit (0-9, a-f, A-F); -1 for any other character.
int hexDigitValue(char c);
// The number the text spells in the base (10 or 16), digits only: nothing for an empty text, a
// sign, a blank, a prefix such as "0x" or a number above max.
std::optional<std::uint64_t> parseDigits(std::string_view text, unsigned base, std::uint64_t max = ~std::uint64_t(0));

// The text without leading and trailing blanks (space, tab, CR, LF, FF, VT).
std::string_view trimmed(std::string_view text);

}  // namespace host
