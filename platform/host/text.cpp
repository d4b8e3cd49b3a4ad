#include "host/text.h"

#include <algorithm>
#include <utility>

namespace host {

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

namespace {

// The folding of U+0080..U+07FF (two bytes in UTF-8, as is the letter each folds to): a
// capital to its small letter, a symbol form or final sigma to the letter it is a form of. A
// range folds every character, or every other one from its first (pairs of capital and small).
struct FoldRange {
    char32_t first, last;
    int step;
    int delta;
};
constexpr FoldRange kFoldRanges[] = {
    {0x0B5, 0x0B5, 1, 775},   // micro sign, as Greek mu
    {0x0C0, 0x0D6, 1, 32},    // Latin-1
    {0x0D8, 0x0DE, 1, 32},
    {0x100, 0x12E, 2, 1},     // Latin Extended-A (not dotted I, dotless i, long s: ASCII partners)
    {0x132, 0x136, 2, 1},
    {0x139, 0x147, 2, 1},
    {0x14A, 0x176, 2, 1},
    {0x178, 0x178, 1, -121},  // Y with diaeresis
    {0x179, 0x17D, 2, 1},
    {0x370, 0x372, 2, 1},     // Greek and Coptic
    {0x376, 0x376, 1, 1},
    {0x37F, 0x37F, 1, 116},
    {0x386, 0x386, 1, 38},    // capitals with tonos
    {0x388, 0x38A, 1, 37},
    {0x38C, 0x38C, 1, 64},
    {0x38E, 0x38F, 1, 63},
    {0x391, 0x3A1, 1, 32},
    {0x3A3, 0x3AB, 1, 32},
    {0x3C2, 0x3C2, 1, 1},     // final sigma
    {0x3CF, 0x3CF, 1, 8},
    {0x3D0, 0x3D0, 1, -30},   // symbol forms: beta, theta, phi, pi
    {0x3D1, 0x3D1, 1, -25},
    {0x3D5, 0x3D5, 1, -15},
    {0x3D6, 0x3D6, 1, -22},
    {0x3D8, 0x3EE, 2, 1},     // archaic letters and Coptic
    {0x3F0, 0x3F0, 1, -54},   // symbol forms: kappa, rho, theta, lunate epsilon
    {0x3F1, 0x3F1, 1, -48},
    {0x3F4, 0x3F4, 1, -60},
    {0x3F5, 0x3F5, 1, -64},
    {0x3F7, 0x3F7, 1, 1},
    {0x3F9, 0x3F9, 1, -7},
    {0x3FA, 0x3FA, 1, 1},
    {0x3FD, 0x3FF, 1, -130},
    {0x400, 0x40F, 1, 80},    // Cyrillic
    {0x410, 0x42F, 1, 32},
    {0x460, 0x480, 2, 1},
    {0x48A, 0x4BE, 2, 1},
    {0x4C0, 0x4C0, 1, 15},    // palochka
    {0x4C1, 0x4CD, 2, 1},
    {0x4D0, 0x52E, 2, 1},     // and the Cyrillic Supplement
};

char32_t foldTwoByteLetter(char32_t c) {
    for (const FoldRange& range : kFoldRanges)
        if (c >= range.first && c <= range.last && (c - range.first) % range.step == 0)
            return char32_t(int(c) + range.delta);
    return c;
}

// The character at text[i] folded into out, as long as it was (one byte, or two for a UTF-8
// letter of U+0080..U+07FF); answers that length. Bytes that are not UTF-8 stay as they are.
std::size_t foldCharacterAt(std::string_view text, std::size_t i, char out[2]) {
    const auto lead = static_cast<unsigned char>(text[i]);
    out[0] = lowerAscii(text[i]);
    // Only 0xC2 to 0xDF lead a two-byte character; longer ones come through byte by byte. A lead
    // at the very end has no second byte to read.
    if (lead < 0xC2 || lead > 0xDF || i + 1 == text.size()) return 1;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if ((next & 0xC0) != 0x80) return 1;
    // C3 84 gives 3 << 6 | 4 = 0xC4, folds to 0xE4 and is written as C3 A4. Both bytes are
    // rewritten since the lead can change too: CE A0 becomes CF 80.
    const char32_t folded = foldTwoByteLetter(char32_t(lead & 0x1F) << 6 | (next & 0x3F));
    out[0] = char(0xC0 | (folded >> 6));
    out[1] = char(0x80 | (folded & 0x3F));
    return 2;
}

// The bytes of the folded text one by one, made as they are asked for: a comparison allocates
// nothing.
class FoldedBytes {
public:
    explicit FoldedBytes(std::string_view text) : text_(text) {}
    // The next byte (0..255), -1 past the end.
    int next() {
        // Both counters start at 0, so the first call fills the buffer; after that it is refilled
        // once its one or two bytes are used up.
        if (used_ == length_) {
            if (position_ == text_.size()) return -1;
            length_ = foldCharacterAt(text_, position_, buffer_);
            position_ += length_;
            used_ = 0;
        }
        return static_cast<unsigned char>(buffer_[used_++]);
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
    char buffer_[2] = {};
    std::size_t length_ = 0;
    std::size_t used_ = 0;
};

}  // namespace

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char folded[2];
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = foldCharacterAt(text, i, folded);
        out.append(folded, length);
        i += length;
    }
    return out;
}

int compareIgnoringCase(std::string_view a, std::string_view b) {
    FoldedBytes x(a), y(b);
    for (;;) {
        const int p = x.next();
        const int q = y.next();
        // The end counts as -1, below any byte, so ab sorts before abc. The order is that of the
        // strings foldCase would give.
        if (p != q) return p < q ? -1 : 1;
        if (p < 0) return 0;
    }
}

// i must be less than text.size(): the lead byte is read before any check.
std::optional<Utf8Character> utf8CharacterAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // The smallest code that needs each length, indexed by length: E0 80 80 decodes to 0, below
    // 0x800, and is refused as overlong.
    constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return std::nullopt;
    return Utf8Character{code, length};
}

char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const std::optional<Utf8Character> character = utf8CharacterAt(text, i);
    // A bad byte is skipped alone, so i moves on with every call and loops over the text end.
    i += character ? character->length : 1;
    return character ? character->code : U'\uFFFD';
}

// Writes the shortest form and checks nothing, so code must be at most 0x10FFFF. U+20AC becomes E2
// 82 AC.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

namespace {

constexpr bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
constexpr bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }
// Where utf16FromUtf8 puts a byte that is not UTF-8: U+DC80..U+DCFF, never half of a pair.
constexpr char32_t kEscapedByte = 0xDC00;

// The code point at units[i] and how many units it takes; a lone surrogate is itself, one unit.
std::pair<char32_t, std::size_t> codePointAt(std::u16string_view units, std::size_t i) {
    const char32_t unit = units[i];
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1]))
        return {0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00), 2};
    return {unit, 1};
}

}  // namespace

namespace {

// The UTF-16 code units the UTF-8 text becomes, handed to `unit` one by one: the one reading of
// UTF-8 that utf16FromUtf8 converts by and utf16Length counts by, so that a name's length is what
// its conversion holds. A byte that starts no character is one unit (escaped, see utf16FromUtf8).
template <class Unit>
void forEachUtf16Unit(std::string_view text, Unit unit) {
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<Utf8Character> character = utf8CharacterAt(text, i);
        if (!character) {
            unit(char16_t(kEscapedByte + static_cast<unsigned char>(text[i++])));
            continue;
        }
        i += character->length;
        if (character->code < 0x10000) {
            unit(char16_t(character->code));
        } else {
            unit(char16_t(0xD800 + ((character->code - 0x10000) >> 10)));
            unit(char16_t(0xDC00 + ((character->code - 0x10000) & 0x3FF)));
        }
    }
}

}  // namespace

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    forEachUtf16Unit(text, [&](char16_t) { ++units; });
    return units;
}

std::string utf8FromUtf16(std::u16string_view units, LoneSurrogates lone) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size();) {
        const auto [code, length] = codePointAt(units, i);
        i += length;
        if (code < 0xD800 || code >= 0xE000) {
            appendUtf8(out, code);
        } else if (lone == LoneSurrogates::Replaced) {
            appendUtf8(out, U'\uFFFD');
        } else if (code >= kEscapedByte + 0x80 && code <= kEscapedByte + 0xFF) {
            // Undoes the escape of utf16FromUtf8: U+DCE9 becomes the byte E9 again.
            out += char(code - kEscapedByte);
        } else {
            out += '?';  // as a character the 8-bit text cannot hold becomes on Windows
        }
    }
    return out;
}

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    forEachUtf16Unit(text, [&](char16_t unit) { out += unit; });
    return out;
}

bool hasLoneSurrogate(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size();) {
        const auto [code, length] = codePointAt(units, i);
        // True as well for text in which utf16FromUtf8 escaped a byte.
        if (code >= 0xD800 && code < 0xE000) return true;
        i += length;
    }
    return false;
}

std::u16string utf16FromLittleEndian(const std::uint8_t* bytes, std::size_t count) {
    // An odd last byte is dropped: 5 bytes make 2 units.
    std::u16string units(count / 2, u'\0');
    for (std::size_t k = 0; k < units.size(); ++k) units[k] = char16_t(bytes[2 * k] | bytes[2 * k + 1] << 8);
    return units;
}

std::vector<std::uint8_t> littleEndianFromUtf16(std::u16string_view units) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes.push_back(std::uint8_t(unit));
        bytes.push_back(std::uint8_t(unit >> 8));
    }
    return bytes;
}

std::string utf8FromLatin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Latin-1 bytes are their own code points: E9 becomes C3 A9. Without the cast a signed char
    // would turn negative.
    for (char c : text) appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // nextCodePoint advances i; each bad byte becomes U+FFFD, three bytes long, so the result may
    // be longer than the text.
    for (std::size_t i = 0; i < text.size();) appendUtf8(out, nextCodePoint(text, i));
    return out;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // Folding keeps the byte length, so texts of different sizes cannot be equal and need no
    // comparison.
    return a.size() == b.size() && compareIgnoringCase(a, b) == 0;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalIgnoringCase(text.substr(0, prefix.size()), prefix);
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::uint64_t> parseDigits(std::string_view text, unsigned base, std::uint64_t max) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0 || unsigned(digit) >= base || value > (max - unsigned(digit)) / base) return std::nullopt;
        value = value * base + unsigned(digit);
    }
    return value;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // The result is a view into text. Some non-blank character exists here, so the second search
    // cannot fail.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace host
