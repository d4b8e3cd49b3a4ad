// The classic tooltip (tooltip_look.cpp).
#pragma once

#include <string_view>

#include "host/geometry.h"
#include "win32/paint/canvas.h"
#include "win32/paint/text.h"

namespace win32::paint {

// A tooltip: one line of text in the dialog font on the info background, inside a black
// 1-pixel border with a little padding. Its size ({0, 0, width, height}), and the whole tip
// painted with its top-left corner at the origin.
host::Rect tooltipSize(FontCache& fonts, std::string_view text);
void drawTooltip(Canvas& canvas, FontCache& fonts, std::string_view text);

}  // namespace win32::paint
