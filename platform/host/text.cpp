#include "host/text.h"

#include <algorithm>

namespace host {

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

namespace {

// The lower-case letter of a capital among U+0080..U+07FF (two bytes in UTF-8, as is the letter
// it folds to); any other character as it is.
char32_t foldTwoByteLetter(char32_t c) {
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;                       // Latin-1
    if (c == 0x178) return 0xFF;                                                      // Y with diaeresis
    if (((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0) return c + 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1) return c + 1;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;                     // Greek
    if (c == 0x3C2) return 0x3C3;                                                     // final sigma
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;                                    // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

}  // namespace

std::string foldCase(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto lead = static_cast<unsigned char>(out[i]);
        if (lead < 0x80) {
            out[i] = lowerAscii(out[i]);
            continue;
        }
        if (lead < 0xC2 || lead > 0xDF || i + 1 == out.size()) continue;
        const auto next = static_cast<unsigned char>(out[i + 1]);
        if ((next & 0xC0) != 0x80) continue;
        const char32_t folded = foldTwoByteLetter(char32_t(lead & 0x1F) << 6 | (next & 0x3F));
        out[i] = char(0xC0 | (folded >> 6));
        out[++i] = char(0x80 | (folded & 0x3F));
    }
    return out;
}

int compareIgnoringCase(std::string_view a, std::string_view b) {
    const int order = foldCase(a).compare(foldCase(b));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;  // a character starts here
        if (byte >= 0xF0) ++units;           // beyond the BMP: a surrogate pair
    }
    return units;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && compareIgnoringCase(a, b) == 0;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace host
