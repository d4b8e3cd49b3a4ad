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

// The character at text[i] folded into out, as long as it was (one byte, or two for a UTF-8
// letter of U+0080..U+07FF); answers that length. Bytes that are not UTF-8 stay as they are.
std::size_t foldCharacterAt(std::string_view text, std::size_t i, char out[2]) {
    const auto lead = static_cast<unsigned char>(text[i]);
    out[0] = lowerAscii(text[i]);
    if (lead < 0xC2 || lead > 0xDF || i + 1 == text.size()) return 1;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if ((next & 0xC0) != 0x80) return 1;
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
        if (p != q) return p < q ? -1 : 1;
        if (p < 0) return 0;
    }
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
