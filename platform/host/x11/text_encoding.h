// The programs' 8-bit text is Windows-1252; X11 titles travel as UTF-8 (_NET_WM_NAME) or
// Latin-1 (WM_NAME of type STRING, as ICCCM defines it).
#pragma once

#include <string>
#include <string_view>

namespace host::x11 {

std::string windows1252ToUtf8(std::string_view text);
std::string latin1ToUtf8(std::string_view text);
// Whether the text means the same read as Latin-1 (no bytes in 0x80..0x9F, where the two differ).
bool sameInLatin1(std::string_view windows1252);

}  // namespace host::x11
