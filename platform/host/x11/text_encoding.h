// Window names on X. The programs' text is UTF-8 (host/text.h); a name goes out twice: in UTF-8 as
// _NET_WM_NAME (EWMH), and as WM_NAME for clients that read only that, in one of the two types
// ICCCM allows: STRING (Latin-1) when every character is a Latin-1 one, else COMPOUND_TEXT.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::x11 {

struct WmName {
    bool compoundText = false;  // else STRING
    std::string bytes;
};
// Bytes of the text that are not UTF-8 are taken as U+FFFD, in both forms.
WmName wmName(std::string_view utf8);
std::string netWmName(std::string_view utf8);

// A COMPOUND_TEXT name as UTF-8: ASCII and Latin-1 in their initial places and UTF-8 segments
// (what wmName writes); nothing for the encodings it does not know.
std::optional<std::string> utf8FromCompoundText(std::string_view text);

}  // namespace host::x11
