#include "win32/paint/stand_in_fonts.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "host/text.h"

namespace win32::paint {
namespace {

struct StandIn {
    std::string_view windowsFamily;  // as a template or LOGFONT names it, any case
    std::string_view family;         // the installed face
    int emNumerator, emDenominator;  // its em height against the requested one
};

// MS Sans Serif 8 has an 11-pixel em, a 13-pixel line and base units of 6x13. Liberation Sans at
// a 10-pixel em has the same line and average letter, and sets a line of text within a few
// pixels of it (DejaVu Sans, fontconfig's default, is 15 % wider; its condensed cut still runs
// past the uninstaller's 150-pixel status line).
constexpr StandIn kStandIns[] = {
        {"MS Sans Serif", "Liberation Sans", 10, 11},
        {"MS Shell Dlg", "Liberation Sans", 10, 11},
};

bool sameFamily(std::string_view a, std::string_view b) {
    return host::equalIgnoringCase(a, b);
}

}  // namespace

StandInFace standInFor(const FontRequest& font) {
    for (const StandIn& s : kStandIns) {
        if (!sameFamily(font.family, s.windowsFamily)) continue;
        int height = (font.pixelHeight * s.emNumerator + s.emDenominator / 2) / s.emDenominator;
        return {std::string(s.family), std::max(1, height)};
    }
    return {font.family, std::max(1, font.pixelHeight)};
}

}  // namespace win32::paint
