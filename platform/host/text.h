// Text rules shared by every layer: Windows compares names (registry keys, paths, classes)
// without regard to case. Names are UTF-8; the letters folded are ASCII's and, beyond it, those of
// Latin-1, Latin Extended-A, Greek and Cyrillic, each to a letter of the same length in bytes.
#pragma once

#include <string>
#include <string_view>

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

// How many UTF-16 code units the UTF-8 text takes (what Windows counts a name's length in); bytes
// that are not UTF-8 count at most one each.
std::size_t utf16Length(std::string_view text);

// The text without leading and trailing blanks (space, tab, CR, LF, FF, VT).
std::string_view trimmed(std::string_view text);

}  // namespace host
