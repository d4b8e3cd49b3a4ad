// Text rules shared by every layer: Windows compares names (registry keys, paths, classes)
// without regard to ASCII case.
#pragma once

#include <string>
#include <string_view>

namespace host {

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string lowerAscii(std::string_view text);
bool equalIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);
// Three-way comparison of the case-folded texts (< 0, 0, > 0).
int compareIgnoringCase(std::string_view a, std::string_view b);

// The text without leading and trailing blanks (space, tab, CR, LF, FF, VT).
std::string_view trimmed(std::string_view text);

}  // namespace host
