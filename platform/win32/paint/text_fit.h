// Whether what a window shows of its texts is the whole text: a caption cut by a button's bevel,
// or a status line whose words wrap below its rectangle, shows less than the program said.
#pragma once

#include <string>
#include <vector>

#include "host/label.h"
#include "win32/paint/text.h"

namespace win32::paint {

// How the classic look lays a label's text out in its rectangle (screen or client coordinates
// alike): a button's caption on one line inside its bevel, as a default button's; a static
// text wrapped to its width, every line a whole line high; a menu item's text and accelerator
// between its check column and right margin. Labels that show no text (icons, progress bars,
// separators, the close box) always fit.
bool textShowsWhole(FontCache& fonts, const host::Label& label);

// The labels whose text does not show whole, as "role 'text' needs WxH in WxH".
std::vector<std::string> cutTexts(FontCache& fonts, const std::vector<host::Label>& labels);

}  // namespace win32::paint
