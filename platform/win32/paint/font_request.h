// A font as a program asks for it: its Windows family and pixel height. Its own header, as both
// the text drawing (text.h) and the choice of the face that draws it (stand_in_fonts.h) take it.
#pragma once

#include <compare>
#include <string>

namespace win32::paint {

// Font points at a resolution to pixels, rounded as MulDiv rounds: 8 points at 96 dpi are 11.
constexpr int pointsToPixels(int points, int dpi = 96) { return (points * dpi + 36) / 72; }

struct FontRequest {
    std::string family = "MS Sans Serif";
    int pixelHeight = pointsToPixels(8);
    bool bold = false;
    friend bool operator==(const FontRequest&, const FontRequest&) = default;
    friend auto operator<=>(const FontRequest&, const FontRequest&) = default;
};

}  // namespace win32::paint
