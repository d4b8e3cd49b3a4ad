// The classic 3D desktop look: grey raised and sunken edges, navy captions and highlights.
//
// Each function paints one kind of thing in the canvas' current coordinates; the window system
// decides where. Geometry functions (frameParts, layoutPopupMenu, layoutMessageBox) say where
// the parts go without painting, so hit testing agrees with what is drawn.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/display.h"
#include "win32/paint/canvas.h"
#include "win32/paint/text.h"

namespace win32::paint {

// The classic system colours (0xRRGGBB).
namespace colours {
inline constexpr Colour ButtonFace = 0xC0C0C0;
inline constexpr Colour ButtonHighlight = 0xFFFFFF;
inline constexpr Colour ButtonLight = 0xDFDFDF;
inline constexpr Colour ButtonShadow = 0x808080;
inline constexpr Colour DarkShadow = 0x000000;
inline constexpr Colour ButtonText = 0x000000;
inline constexpr Colour GrayText = 0x808080;
inline constexpr Colour Window = 0xFFFFFF;
inline constexpr Colour WindowText = 0x000000;
inline constexpr Colour WindowFrame = 0x000000;
inline constexpr Colour Highlight = 0x000080;
inline constexpr Colour HighlightText = 0xFFFFFF;
inline constexpr Colour ActiveCaption = 0x000080;
inline constexpr Colour CaptionText = 0xFFFFFF;
inline constexpr Colour InactiveCaption = 0x808080;
inline constexpr Colour InactiveCaptionText = 0xC0C0C0;
inline constexpr Colour Menu = 0xC0C0C0;
inline constexpr Colour MenuText = 0x000000;
inline constexpr Colour ProgressBlock = 0x000080;
inline constexpr Colour InfoBackground = 0xFFFFE1;  // tooltips
inline constexpr Colour InfoText = 0x000000;
}  // namespace colours

// Sizes of the classic frame at 96 dpi, in pixels. The window system's frame insets, the
// GetSystemMetrics answers and the painter all take them from here, so a window's client area is
// where its frame is drawn to end.
namespace metrics {
inline constexpr int FrameEdge = 3;        // raised edge (2) and a face-coloured line (1)
inline constexpr int ThinBorder = 1;       // WS_BORDER without a caption or dialog frame
inline constexpr int CaptionHeight = 18;   // the caption bar
inline constexpr int CaptionArea = CaptionHeight + 1;  // and the face line under it (SM_CYCAPTION)
inline constexpr int SmallIcon = 16;
inline constexpr int CloseBoxWidth = 16;
inline constexpr int CloseBoxHeight = 14;
inline constexpr int MenuEdge = 3;
inline constexpr int MenuSeparatorHeight = 9;
inline constexpr int PushButtonWidth = 75;  // message box buttons
inline constexpr int PushButtonHeight = 23;
inline constexpr int Icon = 32;
}  // namespace metrics

// Edges. Raised: a button's or window's 2-pixel bevel; sunken: the 2-pixel client edge;
// thin sunken: the 1-pixel static edge around a progress bar.
void drawRaisedEdge(Canvas& canvas, const host::Rect& r);
void drawSunkenEdge(Canvas& canvas, const host::Rect& r);
void drawThinSunkenEdge(Canvas& canvas, const host::Rect& r);
// The keyboard focus: a dotted outline, every other pixel.
void drawFocusRect(Canvas& canvas, const host::Rect& r);
// Text that cannot be used: grey, etched with a white copy one pixel down and right.
void drawDisabledText(Canvas& canvas, FontCache& fonts, const FontRequest& font, host::Point at,
                      std::string_view text, unsigned flags);

struct ButtonLook {
    bool pressed = false;
    bool isDefault = false;  // the extra black frame of the button Enter presses
    bool focused = false;
    bool enabled = true;
};

// The bevel and background of a push button; returns the area left for its caption.
host::Rect drawButtonFrame(Canvas& canvas, const host::Rect& r, const ButtonLook& look);
host::Rect buttonCaptionArea(const host::Rect& r, bool isDefault);
// A whole push button: frame, centred caption with its mnemonic, focus outline.
void drawPushButton(Canvas& canvas, FontCache& fonts, const host::Rect& r, std::string_view text,
                    const ButtonLook& look);
// A static control's text on the dialog face: wrapped, mnemonic underlined.
void drawStaticText(Canvas& canvas, FontCache& fonts, const host::Rect& r, std::string_view text,
                    Align align = Align::Left, bool enabled = true);

// Progress bar: the width of the filled part of an inner width for a position within
// [low, high] (clamped), and the whole control: thin sunken well with navy blocks.
int progressFillWidth(int innerWidth, int position, int low, int high);
void drawProgressBar(Canvas& canvas, const host::Rect& r, int position, int low = 0, int high = 100);

struct FrameLook {
    std::string title;
    const host::Image* smallIcon = nullptr;  // 16x16, drawn with its alpha
    bool active = true;
    bool closeBox = true;
    bool closePressed = false;
};

// Where a framed window's parts are, for a window rectangle (same coordinates).
struct FrameParts {
    host::Rect caption;
    host::Rect icon;      // empty without an icon
    host::Rect title;     // where the title text may go
    host::Rect closeBox;  // empty without a close box
    host::Rect client;
};
FrameParts frameParts(const host::Rect& window, const FrameLook& look);
// The window rectangle around a client rectangle.
host::Rect windowRectForClient(const host::Rect& client);
// Paints frame and caption and fills the client with the button face.
FrameParts drawWindowFrame(Canvas& canvas, FontCache& fonts, const host::Rect& window, const FrameLook& look);

struct MenuItemLook {
    std::string text;  // "&Close", or "&Close\tAlt+F4" with a right-aligned accelerator
    bool separator = false;
    bool highlighted = false;
    bool enabled = true;
    bool checked = false;
};
struct MenuLayout {
    int width = 0;
    int height = 0;
    std::vector<host::Rect> items;  // relative to the menu's top-left corner
};
MenuLayout layoutPopupMenu(FontCache& fonts, const std::vector<MenuItemLook>& items);
// Where an item's text and accelerator go: between the check mark's column and the right margin.
host::Rect menuItemTextArea(const host::Rect& item);
// Paints the menu with its top-left corner at `at`; returns its layout (relative to `at`).
MenuLayout drawPopupMenu(Canvas& canvas, FontCache& fonts, host::Point at, const std::vector<MenuItemLook>& items);

enum class StockIcon { Error, Warning, Information };
// A square icon with an alpha channel (transparent around the shape).
host::Image makeStockIcon(StockIcon icon, int size = metrics::Icon);

struct MessageBoxLook {
    std::string text;  // shown as it stands ('&' included), wrapped at line breaks and to fit
    std::optional<StockIcon> icon;
    std::vector<std::string> buttons{"OK"};
    int defaultButton = 0;
    int pressedButton = -1;
};
// The body of a message box: its client size and parts in client coordinates.
struct MessageBoxLayout {
    int width = 0;
    int height = 0;
    host::Rect icon;  // empty without an icon
    host::Rect text;
    std::vector<host::Rect> buttons;
};
MessageBoxLayout layoutMessageBox(FontCache& fonts, const MessageBoxLook& look);
// Paints the body into the client area whose top-left is the current origin.
void drawMessageBox(Canvas& canvas, FontCache& fonts, const MessageBoxLook& look, const MessageBoxLayout& layout);

}  // namespace win32::paint
