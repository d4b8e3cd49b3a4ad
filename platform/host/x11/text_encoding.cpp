#include "host/x11/text_encoding.h"

#include "host/text.h"

namespace host::x11 {
namespace {

// Compound Text: GL starts as ASCII and GR as the right half of Latin-1; a UTF-8 segment is opened
// by ESC % G and closed by ESC % @ (Compound Text Encoding, version 1.1.xf86.1).
constexpr std::string_view kUtf8Begin = "\x1B%G";
constexpr std::string_view kUtf8End = "\x1B%@";

// What STRING and Compound Text hold in their initial sets: Latin-1's graphic characters, tab and
// newline.
bool inLatin1Sets(char32_t c) {
    return c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF);
}

}  // namespace

WmName wmName(std::string_view utf8) {
    WmName name;
    bool inSegment = false;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = nextCodePoint(utf8, i);
        if (inLatin1Sets(c) == inSegment) {
            name.bytes += inSegment ? kUtf8End : kUtf8Begin;
            inSegment = !inSegment;
            name.compoundText = true;
        }
        if (inSegment) appendUtf8(name.bytes, c);
        else name.bytes += char(c);
    }
    if (inSegment) name.bytes += kUtf8End;
    return name;
}

std::string netWmName(std::string_view utf8) { return validUtf8(utf8); }

std::optional<std::string> utf8FromCompoundText(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        if (text.starts_with(kUtf8Begin)) {
            const std::size_t end = text.find(kUtf8End);
            if (end == std::string_view::npos) return std::nullopt;
            out += validUtf8(text.substr(kUtf8Begin.size(), end - kUtf8Begin.size()));
            text.remove_prefix(end + kUtf8End.size());
        } else if (text.starts_with("\x1B(B") || text.starts_with("\x1B-A")) {
            text.remove_prefix(3);  // the initial sets again
        } else if (text.front() == '\x1B' || text.front() == '\x9B') {
            return std::nullopt;  // another set or a control sequence
        } else {
            appendUtf8(out, static_cast<unsigned char>(text.front()));
            text.remove_prefix(1);
        }
    }
    return out;
}

}  // namespace host::x11
