// Text compared and converted without regard to ASCII case (SysUtils).
#include "vcl/sysutils.h"

namespace {
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
}  // namespace

bool SameText(std::string_view S1, std::string_view S2) {
    if (S1.size() != S2.size()) return false;
    for (std::size_t i = 0; i < S1.size(); ++i)
        if (lowerAscii(S1[i]) != lowerAscii(S2[i])) return false;
    return true;
}

AnsiString LowerCase(std::string_view S) {
    AnsiString out(S);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

AnsiString UpperCase(std::string_view S) {
    AnsiString out(S);
    for (char& c : out) c = upperAscii(c);
    return out;
}
