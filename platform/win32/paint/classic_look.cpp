/*
 * Paints classic desktop controls onto a Canvas: edges, buttons, text, progress bars, window
 * frames, popup menus, message boxes and their icons. Larger pieces are split into a layout step
 * that computes rectangles and a drawing step that uses them, so the geometry can be had without
 * painting. Almost everything is built from bevel, flat fills and text from the FontCache.
 * Painting goes from back to front, so the order of calls matters. Where a CanvasScope is open,
 * coordinates are relative to its corner.
 */
#include "win32/paint/classic_look.h"

#include <algorithm>
#include <cmath>

namespace win32::paint {

namespace {

using namespace colours;

// One pixel of bevel: the top-left colour owns the top and left lines, the other the bottom and
// right lines including both far corners, as light falls from the top left.
void bevel(Canvas& c, const host::Rect& r, Colour topLeft, Colour bottomRight) {
    if (isEmpty(r)) return;
    c.hline(r.left, r.right - 1, r.top, topLeft);
    c.vline(r.left, r.top, r.bottom - 1, topLeft);
    c.hline(r.left, r.right, r.bottom - 1, bottomRight);
    c.vline(r.right - 1, r.top, r.bottom - 1, bottomRight);
}

void drawCloseGlyph(Canvas& c, const host::Rect& box, Colour colour) {
    // An X of two-pixel strokes, 8 wide and 7 high.
    int x0 = box.left + (box.width() - 8) / 2, y0 = box.top + (box.height() - 7) / 2;
    // In row i one stroke starts at column i and the other at 6 - i. Row 0 covers columns 0-1 and
    // 6-7, and in row 3 both cover 3-4, where they cross.
    for (int i = 0; i < 7; ++i) {
        c.hline(x0 + i, x0 + i + 2, y0 + i, colour);
        c.hline(x0 + 6 - i, x0 + 8 - i, y0 + i, colour);
    }
}

void drawCheckGlyph(Canvas& c, int x0, int y0, Colour colour) {
    // Top of each column's three-pixel stroke: it goes down to 4 in the third column and then up
    // to 0 in the last, so the mark fills 7 by 7 pixels.
    static constexpr int tops[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int col = 0; col < 7; ++col) c.vline(x0 + col, y0 + tops[col], y0 + tops[col] + 3, colour);
}

// Two pixels of air above and below the line of text, but at least 17 high, even with a small
// font.
int menuItemHeight(FontCache& fonts) { return std::max(17, fonts.lineMetrics(dialogFont()).height + 4); }

constexpr int kMenuCheckArea = 18;  // left of the text, room for a check mark
constexpr int kMenuRightPad = 18;
// Space between the text column and the accelerator column, added when at least one item has an
// accelerator.
constexpr int kMenuAccelGap = 16;

// Shapes of the stock icons, sampled at a point of a unit square (0..1 each way); 0 where
// transparent, ARGB otherwise.
struct IconShapes {
    static bool inCircle(double x, double y, double cx, double cy, double r) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    }
    // True when the point lies within `half` of the segment from a to b. The two ends must differ,
    // as the squared length is a divisor.
    static bool nearSegment(double x, double y, double ax, double ay, double bx, double by, double half) {
        double dx = bx - ax, dy = by - ay;
        // Position of the nearest point along the segment. Clamping it to 0..1 measures from an
        // end point beyond the ends, which gives the strokes round caps.
        double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        double px = ax + t * dx - x, py = ay + t * dy - y;
        return px * px + py * py <= half * half;
    }
    static bool inTriangle(double x, double y, double top, double margin) {
        // Apex at (0.5, top), base along y = 1 - margin from x = margin to 1 - margin.
        double base = 1 - margin;
        if (y < top || y > base) return false;
        // The half width grows evenly from 0 at the apex to 0.5 - margin at the base.
        double halfWidth = (0.5 - margin) * (y - top) / (base - top);
        return std::abs(x - 0.5) <= halfWidth;
    }

    // The tests go from the outline inwards: outside the disc is transparent, then the white
    // cross, then the red face. What is left between radius 0.43 and 0.47 becomes the dark rim.
    static std::uint32_t error(double x, double y) {
        if (!inCircle(x, y, 0.5, 0.5, 0.47)) return 0;
        if (nearSegment(x, y, 0.31, 0.31, 0.69, 0.69, 0.065) || nearSegment(x, y, 0.69, 0.31, 0.31, 0.69, 0.065))
            return 0xFFFFFFFF;
        return inCircle(x, y, 0.5, 0.5, 0.43) ? 0xFFFF0000 : 0xFF800000;
    }
    // The bar and the dot below it are tested before the face, so they stay black on yellow. The
    // area between the outer triangle and the smaller inner one forms the black border.
    static std::uint32_t warning(double x, double y) {
        if (!inTriangle(x, y, 0.03, 0.03)) return 0;
        if (nearSegment(x, y, 0.5, 0.36, 0.5, 0.64, 0.055) || inCircle(x, y, 0.5, 0.8, 0.065)) return 0xFF000000;
        return inTriangle(x, y, 0.10, 0.08) ? 0xFFFFFF00 : 0xFF000000;
    }
    // Works as the error disc does, with a dot above a bar in white and a blue face inside a
    // darker rim.
    static std::uint32_t information(double x, double y) {
        if (!inCircle(x, y, 0.5, 0.5, 0.47)) return 0;
        if (inCircle(x, y, 0.5, 0.27, 0.07) || nearSegment(x, y, 0.5, 0.44, 0.5, 0.76, 0.06)) return 0xFFFFFFFF;
        return inCircle(x, y, 0.5, 0.5, 0.43) ? 0xFF0000FF : 0xFF000080;
    }
};

}  // namespace

void drawRaisedEdge(Canvas& canvas, const host::Rect& r) {
    bevel(canvas, r, ButtonLight, DarkShadow);
    // The second bevel sits one pixel further in, so the whole edge takes two pixels on each side.
    bevel(canvas, inflate(r, -1, -1), ButtonHighlight, ButtonShadow);
}

// Swaps light and dark compared with the raised edge, so the area seems to lie below the surface.
void drawSunkenEdge(Canvas& canvas, const host::Rect& r) {
    bevel(canvas, r, ButtonShadow, ButtonHighlight);
    bevel(canvas, inflate(r, -1, -1), DarkShadow, ButtonLight);
}

void drawThinSunkenEdge(Canvas& canvas, const host::Rect& r) { bevel(canvas, r, ButtonShadow, ButtonHighlight); }

void drawFocusRect(Canvas& canvas, const host::Rect& r) {
    if (isEmpty(r)) return;
    // A pixel is drawn when its distance right plus its distance down from the corner is even, so
    // the dots follow one checkerboard all round. With a size of 4 by 3, the top and bottom rows
    // have dots at 0 and 2, and the right column has one at row 1.
    for (int x = r.left; x < r.right; ++x) {
        if ((x - r.left) % 2 == 0) canvas.setPixel(x, r.top, DarkShadow);
        if ((x - r.left + r.height() - 1) % 2 == 0) canvas.setPixel(x, r.bottom - 1, DarkShadow);
    }
    // The corner rows were handled by the loop above.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        if ((y - r.top) % 2 == 0) canvas.setPixel(r.left, y, DarkShadow);
        if ((y - r.top + r.width() - 1) % 2 == 0) canvas.setPixel(r.right - 1, y, DarkShadow);
    }
}

void drawDisabledText(Canvas& canvas, FontCache& fonts, const FontRequest& font, host::Point at,
                      std::string_view text, unsigned flags) {
    // The light copy goes one pixel down and right and must come first, so that the grey text
    // covers it where they overlap.
    fonts.draw(canvas, font, {at.x + 1, at.y + 1}, text, ButtonHighlight, flags);
    fonts.draw(canvas, font, at, text, GrayText, flags);
}

// The area does not depend on the pressed state. A button of {0,0,75,23} leaves {2,2,73,21}, or
// {3,3,72,20} when it is the default.
host::Rect buttonCaptionArea(const host::Rect& r, bool isDefault) {
    host::Rect inner = isDefault ? inflate(r, -1, -1) : r;  // inside the default button's black frame
    return inflate(inner, -2, -2);                          // and the bevel
}

host::Rect drawButtonFrame(Canvas& canvas, const host::Rect& r, const ButtonLook& look) {
    // The face is filled first; frame and bevel then overwrite its outer pixels.
    canvas.fillRect(r, ButtonFace);
    host::Rect inner = r;
    if (look.isDefault) {
        canvas.frameRect(r, WindowFrame);
        inner = inflate(r, -1, -1);
    }
    if (look.pressed && look.isDefault) {
        canvas.frameRect(inner, ButtonShadow);  // a pressed default button goes flat
    } else if (look.pressed) {
        drawSunkenEdge(canvas, inner);
    } else {
        bevel(canvas, inner, ButtonHighlight, DarkShadow);
        bevel(canvas, inflate(inner, -1, -1), ButtonLight, ButtonShadow);
    }
    return buttonCaptionArea(r, look.isDefault);
}

void drawPushButton(Canvas& canvas, FontCache& fonts, const host::Rect& r, std::string_view text,
                    const ButtonLook& look) {
    host::Rect content = drawButtonFrame(canvas, r, look);
    FontRequest font = dialogFont();
    TextMetrics m = fonts.measure(font, text, TextMnemonic);
    // A pressed caption moves one pixel right and down, together with the look of the edge.
    int shift = look.pressed ? 1 : 0;
    host::Point at{content.left + (content.width() - m.width) / 2 + shift,
                   content.top + (content.height() - m.height) / 2 + shift};
    {
        // The scope keeps a caption wider than the button off the bevel. It also moves the origin
        // to the content's corner, so the text position is converted in the next step.
        CanvasScope clip(canvas, content);
        at = {at.x - content.left, at.y - content.top};
        if (look.enabled)
            fonts.draw(canvas, font, at, text, ButtonText, TextMnemonic);
        else
            drawDisabledText(canvas, fonts, font, at, text, TextMnemonic);
    }
    // Drawn after the scope has ended, because content is in the outer coordinates.
    if (look.focused) drawFocusRect(canvas, inflate(content, -1, -1));
}

void drawStaticText(Canvas& canvas, FontCache& fonts, const host::Rect& r, std::string_view text,
                    Align align, bool enabled) {
    FontRequest font = dialogFont();
    if (enabled) {
        drawTextBox(canvas, fonts, font, r, text, ButtonText, align, true, false, TextMnemonic);
    } else {
        // The same light copy beneath grey text as in drawDisabledText, done with the text box so
        // that wrapped and aligned lines keep matching.
        drawTextBox(canvas, fonts, font, offset(r, 1, 1), text, ButtonHighlight, align, true, false, TextMnemonic);
        drawTextBox(canvas, fonts, font, r, text, GrayText, align, true, false, TextMnemonic);
    }
}

int progressFillWidth(int innerWidth, int position, int low, int high) {
    // An empty range or no width gives no fill, and keeps the division below from dividing by
    // zero.
    if (high <= low || innerWidth <= 0) return 0;
    long long clamped = std::clamp(position, low, high);
    // Calculated in 64 bits, since the product and a range spanning negative to positive values
    // can exceed an int. Position 7 in 0..30 on 50 pixels gives 350 / 30 = 11, rounded down.
    return int((clamped - low) * innerWidth / (static_cast<long long>(high) - low));
}

void drawProgressBar(Canvas& canvas, const host::Rect& r, int position, int low, int high) {
    canvas.fillRect(r, ButtonFace);
    drawThinSunkenEdge(canvas, r);
    host::Rect area = inflate(r, -2, -2);  // the edge and one pixel of air
    if (isEmpty(area)) return;
    int fill = progressFillWidth(area.width(), position, low, high);
    // Whole blocks, two thirds as wide as they are high, two pixels apart; the last one
    // started is drawn whole (but not past the well).
    int block = std::max(2, area.height() * 2 / 3);
    // For a well 12 high a block is 8 wide and the step is 10. A fill of 25 starts blocks at 0, 10
    // and 20, and the last one reaches 28.
    for (int x = area.left; x < area.left + fill; x += block + 2)
        canvas.fillRect({x, area.top, std::min(x + block, area.right), area.bottom}, ProgressBlock);
}

// Computes the frame's rectangles in the same coordinates as `window`, without drawing. The title
// gets what the icon and the close box leave of the caption.
FrameParts frameParts(const host::Rect& window, const FrameLook& look) {
    using namespace metrics;
    FrameParts p;
    p.caption = {window.left + FrameEdge, window.top + FrameEdge, window.right - FrameEdge,
                 window.top + FrameEdge + CaptionHeight};
    p.client = {window.left + FrameEdge, window.top + FrameEdge + CaptionArea, window.right - FrameEdge,
                window.bottom - FrameEdge};
    int titleLeft = p.caption.left + 3;
    if (look.smallIcon) {
        p.icon = {p.caption.left + 2, p.caption.top + 1, p.caption.left + 2 + SmallIcon, p.caption.top + 1 + SmallIcon};
        titleLeft = p.icon.right + 3;
    }
    int titleRight = p.caption.right - 2;
    if (look.closeBox) {
        p.closeBox = {p.caption.right - 2 - CloseBoxWidth, p.caption.top + 2, p.caption.right - 2,
                      p.caption.top + 2 + CloseBoxHeight};
        titleRight = p.closeBox.left - 2;
    }
    // In a very narrow window the close box may lie left of the title's start; the title then has
    // zero width instead of a negative one.
    p.title = {titleLeft, p.caption.top, std::max(titleLeft, titleRight), p.caption.bottom};
    return p;
}

// The reverse of the client rectangle in frameParts. The two must change together, or a window
// sized for a client area would end up with another one.
host::Rect windowRectForClient(const host::Rect& client) {
    using namespace metrics;
    return {client.left - FrameEdge, client.top - FrameEdge - CaptionArea, client.right + FrameEdge,
            client.bottom + FrameEdge};
}

FrameParts drawWindowFrame(Canvas& canvas, FontCache& fonts, const host::Rect& window, const FrameLook& look) {
    FrameParts p = frameParts(window, look);
    canvas.fillRect(window, ButtonFace);
    drawRaisedEdge(canvas, window);
    canvas.fillRect(p.caption, look.active ? ActiveCaption : InactiveCaption);
    if (look.smallIcon) {
        // Clipping to the icon's rectangle cuts off an image larger than the small icon size.
        CanvasScope clip(canvas, p.icon);
        canvas.blit(*look.smallIcon, 0, 0);
    }
    {
        FontRequest font = captionFont();
        // A long title is cut off before the close box. The origin is now the title's corner, so
        // text starts at x 0.
        CanvasScope clip(canvas, p.title);
        int y = (p.title.height() - fonts.lineMetrics(font).height) / 2;
        fonts.draw(canvas, font, {0, y}, look.title, look.active ? CaptionText : InactiveCaptionText);
    }
    if (look.closeBox) {
        drawButtonFrame(canvas, p.closeBox, {.pressed = look.closePressed});
        int shift = look.closePressed ? 1 : 0;
        // The cross moves with the pressed button, as a caption does.
        drawCloseGlyph(canvas, offset(p.closeBox, shift, shift), ButtonText);
    }
    return p;
}

// Measures all items before placing any, because the widest text and the widest accelerator set
// the columns for the whole menu. The rectangles are relative to the menu's own corner.
MenuLayout layoutPopupMenu(FontCache& fonts, const std::vector<MenuItemLook>& items) {
    using metrics::MenuEdge;
    FontRequest font = dialogFont();
    int itemHeight = menuItemHeight(fonts);
    int textWidth = 0, accelWidth = 0;
    for (const auto& item : items) {
        if (item.separator) continue;
        std::string_view text = item.text;
        // A tab separates the label from its accelerator. Without one, find returns npos and
        // substr(0, npos) is the whole text.
        std::size_t tab = text.find('\t');
        textWidth = std::max(textWidth, fonts.measure(font, text.substr(0, tab), TextMnemonic).width);
        if (tab != std::string_view::npos)
            accelWidth = std::max(accelWidth, fonts.measure(font, text.substr(tab + 1), TextMnemonic).width);
    }
    MenuLayout layout;
    // With text 60 and accelerator 30 wide this is 18 + 60 + 16 + 30 + 18 = 142; without
    // accelerators it is 96.
    int inner = kMenuCheckArea + textWidth + (accelWidth ? kMenuAccelGap + accelWidth : 0) + kMenuRightPad;
    layout.width = inner + 2 * MenuEdge;
    int y = MenuEdge;
    for (const auto& item : items) {
        int h = item.separator ? metrics::MenuSeparatorHeight : itemHeight;
        // Separators get a rectangle too, so an index into layout.items is also an index into
        // items.
        layout.items.push_back({MenuEdge, y, MenuEdge + inner, y + h});
        y += h;
    }
    layout.height = y + MenuEdge;
    return layout;
}

host::Rect menuItemTextArea(const host::Rect& item) {
    return {item.left + kMenuCheckArea, item.top, item.right - kMenuRightPad, item.bottom};
}

MenuLayout drawPopupMenu(Canvas& canvas, FontCache& fonts, host::Point at, const std::vector<MenuItemLook>& items) {
    MenuLayout layout = layoutPopupMenu(fonts, items);
    // Makes the menu's corner the origin, which is what the layout's rectangles expect. The
    // returned layout stays relative to `at`.
    CanvasScope scope(canvas, {at.x, at.y, at.x + layout.width, at.y + layout.height});
    canvas.fillRect({0, 0, layout.width, layout.height}, Menu);
    drawRaisedEdge(canvas, {0, 0, layout.width, layout.height});
    FontRequest font = dialogFont();
    TextMetrics line = fonts.lineMetrics(font);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItemLook& item = items[i];
        const host::Rect& r = layout.items[i];
        if (item.separator) {
            // The dark and light lines of the groove sit around the middle: in a height of 8 they
            // are rows 3 and 4.
            int mid = r.top + r.height() / 2 - 1;
            canvas.hline(r.left + 1, r.right - 1, mid, ButtonShadow);
            canvas.hline(r.left + 1, r.right - 1, mid + 1, ButtonHighlight);
            continue;
        }
        Colour text = item.highlighted ? HighlightText : MenuText;
        // The bar has to be painted before the check mark and text that lie on it.
        if (item.highlighted) canvas.fillRect(r, Highlight);
        int y = r.top + (r.height() - line.height) / 2;
        std::string_view label = item.text;
        std::size_t tab = label.find('\t');
        std::string_view accel = tab == std::string_view::npos ? std::string_view() : label.substr(tab + 1);
        label = label.substr(0, tab);
        host::Rect textArea = menuItemTextArea(r);
        host::Point labelAt{textArea.left, y};
        // Accelerators are aligned at their right end, so a shorter one starts further right.
        host::Point accelAt{textArea.right - fonts.measure(font, accel, TextMnemonic).width, y};
        if (item.checked) {
            Colour mark = item.enabled ? text : GrayText;
            // Centres the 7 by 7 mark in the 18 pixels left of the text, which puts it 5 pixels
            // in.
            drawCheckGlyph(canvas, r.left + (kMenuCheckArea - 7) / 2, r.top + (r.height() - 7) / 2, mark);
        }
        // The light copy is used just on the plain menu background. A disabled item under the
        // highlight falls through and gets flat grey text.
        if (!item.enabled && !item.highlighted) {
            drawDisabledText(canvas, fonts, font, labelAt, label, TextMnemonic);
            if (!accel.empty()) drawDisabledText(canvas, fonts, font, accelAt, accel, TextMnemonic);
            continue;
        }
        if (!item.enabled) text = GrayText;
        fonts.draw(canvas, font, labelAt, label, text, TextMnemonic);
        if (!accel.empty()) fonts.draw(canvas, font, accelAt, accel, text, TextMnemonic);
    }
    return layout;
}

// Draws an icon of any size by sampling its shape, so no bitmap is needed. Sizes below 1 are
// treated as 1.
host::Image makeStockIcon(StockIcon icon, int size) {
    host::Image image;
    size = std::max(1, size);
    image.width = image.height = size;
    image.pixels.resize(std::size_t(size) * size);
    auto shape = icon == StockIcon::Error     ? &IconShapes::error
                 : icon == StockIcon::Warning ? &IconShapes::warning
                                              : &IconShapes::information;
    // Sixteen samples per pixel let an outline pixel be partly transparent.
    constexpr int kSamples = 4;  // per axis, for smooth edges
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Takes the middle of each sample cell and scales it to the unit square: the
                    // first sample of a 32-pixel icon lies at 0.125 / 32.
                    std::uint32_t c = shape((x + (sx + 0.5) / kSamples) / size, (y + (sy + 0.5) / kSamples) / size);
                    // Transparent samples count towards neither colour nor coverage, so edges are
                    // not darkened by them.
                    if (!(c >> 24)) continue;
                    a += 255;
                    r += (c >> 16) & 0xFF;
                    g += (c >> 8) & 0xFF;
                    b += c & 0xFF;
                }
            }
            unsigned n = a / 255;
            // No sample was covered: the pixel stays 0, and the division by n is avoided.
            if (n == 0) continue;
            // Colour is the mean of the covered samples; alpha the covered share.
            image.pixels[std::size_t(y) * size + x] = (a / (kSamples * kSamples)) << 24 | (r / n) << 16 | (g / n) << 8 | (b / n);
        }
    }
    return image;
}

MessageBoxLayout layoutMessageBox(FontCache& fonts, const MessageBoxLook& look) {
    using namespace metrics;
    constexpr int kMargin = 11, kIconGap = 14, kButtonGap = 6, kTextToButtons = 14, kMaxText = 420;
    FontRequest font = dialogFont();
    MessageBoxLayout layout;
    int textLeft = kMargin;
    if (look.icon) {
        layout.icon = {kMargin, kMargin, kMargin + Icon, kMargin + Icon};
        textLeft = layout.icon.right + kIconGap;
    }
    // Wrapping comes first, because the text's width and height, and through them the whole box,
    // depend on the resulting lines.
    std::vector<std::string> lines = fonts.wrap(font, look.text, kMaxText);
    int textWidth = 0;
    for (const auto& line : lines) textWidth = std::max(textWidth, fonts.measure(font, line).width);
    int textHeight = fonts.lineMetrics(font).height * int(lines.size());
    int textTop = kMargin;
    // Text shorter than the icon is centred beside it; taller text starts at the top margin.
    if (look.icon && textHeight < Icon) textTop = kMargin + (Icon - textHeight) / 2;
    layout.text = {textLeft, textTop, textLeft + textWidth, textTop + textHeight};

    int count = int(look.buttons.size());
    // There is one gap fewer than there are buttons, and the max keeps an empty list from giving a
    // negative gap.
    int buttonsWidth = count * PushButtonWidth + std::max(0, count - 1) * kButtonGap;
    // Wide enough for the text or the row of buttons with margins, whichever needs more, and at
    // least 120.
    layout.width = std::max({layout.text.right + kMargin, buttonsWidth + 2 * kMargin, 120});
    int buttonsTop = std::max(layout.text.bottom, layout.icon.bottom) + kTextToButtons;
    // The row of buttons is centred even where the text sets the width.
    int x = (layout.width - buttonsWidth) / 2;
    for (int i = 0; i < count; ++i, x += PushButtonWidth + kButtonGap)
        layout.buttons.push_back({x, buttonsTop, x + PushButtonWidth, buttonsTop + PushButtonHeight});
    layout.height = buttonsTop + (count ? PushButtonHeight : 0) + kMargin;
    return layout;
}

// Paints from the canvas origin and expects the layout made from the same look, since icon, text
// and buttons are placed by it.
void drawMessageBox(Canvas& canvas, FontCache& fonts, const MessageBoxLook& look, const MessageBoxLayout& layout) {
    canvas.fillRect({0, 0, layout.width, layout.height}, ButtonFace);
    if (look.icon) {
        host::Image image = makeStockIcon(*look.icon, layout.icon.width());
        canvas.blit(image, layout.icon.left, layout.icon.top);
    }
    // The box is as wide as the longest line, so the same lines come back.
    drawTextBox(canvas, fonts, dialogFont(), layout.text, look.text, ButtonText, Align::Left, true);
    // Stops at the shorter list, so neither is read past its end if the two differ in length.
    for (std::size_t i = 0; i < layout.buttons.size() && i < look.buttons.size(); ++i) {
        bool isDefault = int(i) == look.defaultButton;
        // The default button also gets the focus rectangle.
        drawPushButton(canvas, fonts, layout.buttons[i], look.buttons[i],
                       {.pressed = int(i) == look.pressedButton, .isDefault = isDefault, .focused = isDefault});
    }
}

}  // namespace win32::paint
