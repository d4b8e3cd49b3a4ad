// Text through FreeType, with fonts found by fontconfig.
//
// A font is asked for by its Windows family and pixel height (the em height, as a negative
// LOGFONT height gives it); stand_in_fonts.h says which installed face and size draw it. A family
// that is not installed falls to fontconfig's sans-serif default.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/display.h"
#include "win32/paint/canvas.h"
#include "win32/paint/font_request.h"

namespace win32::paint {

// The font of dialogs, controls, menus and message boxes, and of window captions.
FontRequest dialogFont();
FontRequest captionFont();

enum TextFlags : unsigned {
    TextPlain = 0,
    TextMnemonic = 1,        // '&' is not shown and underlines the next character; "&&" shows '&'
    TextHideMnemonic = 2,    // with TextMnemonic: '&' is not shown and nothing is underlined
};

struct TextMetrics {
    int width = 0;   // advance of the whole line
    int height = 0;  // ascent + descent, the line's cell height
    int ascent = 0;  // from the cell's top to the baseline
};

// The text without its mnemonic ampersands, and the index (in the result) of the underlined
// character, or npos.
struct MnemonicText {
    std::string text;
    std::size_t underline = std::string::npos;
};
MnemonicText stripMnemonic(std::string_view text);
// The key that chooses a menu item or a button by its mnemonic, in lower case; 0 when none.
char mnemonicKey(std::string_view text);

// The loaded faces of one user of text (a session), with its own FreeType library and fontconfig
// configuration, made when the first font is asked for; everything is freed with the cache.
class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font file and family fontconfig chose for a request.
    std::string fontFile(const FontRequest& font);
    std::string familyName(const FontRequest& font);

    // Metrics of one line of text (UTF-8; line breaks are not interpreted).
    TextMetrics measure(const FontRequest& font, std::string_view text, unsigned flags = TextPlain);
    TextMetrics lineMetrics(const FontRequest& font);  // height and ascent of any line
    // The average advance of the letters A-Z and a-z, rounded to nearest as Windows derives a
    // dialog's horizontal base unit from it.
    int averageCharWidth(const FontRequest& font);

    // Draws one line with the top-left corner of its cell at `at`; the baseline is at
    // at.y + ascent. Glyph edges are blended onto the canvas by their grey coverage.
    void draw(Canvas& canvas, const FontRequest& font, host::Point at, std::string_view text,
              Colour colour, unsigned flags = TextPlain);

    // Splits text into lines no wider than width, at '\n' and between words; a word longer
    // than the width is left whole.
    std::vector<std::string> wrap(const FontRequest& font, std::string_view text, int width,
                                  unsigned flags = TextPlain);

private:
    struct Face;
    Face& face(const FontRequest& font);

    struct Library;
    std::unique_ptr<Library> library_;
    std::map<FontRequest, std::unique_ptr<Face>> faces_;
};

enum class Align { Left, Centre, Right };

// Draws text in a box: wrapped to its width when wrap is set, lines aligned horizontally and
// the block centred vertically when vcentre is set (top otherwise). Returns the block's size.
host::Rect drawTextBox(Canvas& canvas, FontCache& fonts, const FontRequest& font, const host::Rect& box,
                       std::string_view text, Colour colour, Align align = Align::Left,
                       bool wrap = true, bool vcentre = false, unsigned flags = TextPlain);

}  // namespace win32::paint
