// The classic tooltip: black text on the pale yellow info background in a black border.
#include "win32/paint/tooltip_look.h"

#include "win32/paint/classic_look.h"

namespace win32::paint {
namespace {

constexpr int kBorder = 1;
constexpr int kPadX = 3;  // between the border and the text
constexpr int kPadY = 2;

}  // namespace

host::Rect tooltipSize(FontCache& fonts, std::string_view text) {
    const FontRequest font = dialogFont();
    const int width = fonts.measure(font, text).width + 2 * (kBorder + kPadX);
    const int height = fonts.lineMetrics(font).height + 2 * (kBorder + kPadY);
    return {0, 0, width, height};
}

void drawTooltip(Canvas& canvas, FontCache& fonts, std::string_view text) {
    const host::Rect whole = tooltipSize(fonts, text);
    canvas.fillRect(whole, colours::InfoBackground);
    canvas.frameRect(whole, colours::WindowFrame);
    fonts.draw(canvas, dialogFont(), {kBorder + kPadX, kBorder + kPadY}, text, colours::InfoText);
}

}  // namespace win32::paint
