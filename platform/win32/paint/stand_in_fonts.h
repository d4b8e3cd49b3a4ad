// Which installed face draws a font the programs ask for by its Windows name.
//
// Dialogs are laid out in units of their template font and the texts must take the room they take
// there, so a stand-in is chosen by its metrics, not its looks: at the size given here its own
// line height and average letter width are the Windows font's. Families not listed go to
// fontconfig as they are named.
#pragma once

#include <string>

#include "win32/paint/font_request.h"

namespace win32::paint {

// The face and pixel em height that draw a request.
struct StandInFace {
    std::string family;
    int pixelHeight = 0;
    friend bool operator==(const StandInFace&, const StandInFace&) = default;
};
StandInFace standInFor(const FontRequest& font);

}  // namespace win32::paint
