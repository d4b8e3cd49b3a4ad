// Device contexts: what a HDC stands for inside the platform.
#pragma once

#include <cstdint>
#include <map>

#include "win32/paint/canvas.h"
#include "win32/paint/font_request.h"
#include "win32/paint/text.h"
#include "win32api/types.h"

namespace win32 {

struct DeviceContext {
    paint::Canvas* canvas = nullptr;  // origin at the window's client area, clipped to it
    HWND window;
    host::Point origin;  // the window's client origin in canvas pixels
    host::Rect clip;     // in canvas pixels
};

// The session's device contexts and fonts (gdi.cpp).
struct GdiObjects {
    std::map<std::uint32_t, DeviceContext> dcs;
    std::map<std::uint32_t, paint::FontRequest> fonts;
    paint::FontCache fontCache;
};

// The device context behind a handle, or null.
DeviceContext* deviceContext(HDC dc);
// The DC's canvas with its origin and clip in force, ready to draw on; null for a bad handle.
// Several DCs may share a canvas, so take it again before each drawing.
paint::Canvas* canvasOf(HDC dc);
// The fonts of this session.
paint::FontCache& fontCache();

// Painting for the platform's own windows (DefWindowProc, controls): BeginPaint and EndPaint
// without a journal line. fErase tells whether the background still needs erasing.
HDC beginPaint(HWND window, PAINTSTRUCT* paint = nullptr);
void endPaint(HWND window, HDC dc);
HDC getDC(HWND window);
void releaseDC(HDC dc);

// The colour behind a brush handle: a system colour, given as COLOR_* + 1.
paint::Colour brushColour(HBRUSH brush);
paint::Colour sysColour(int index);

// Fonts the platform hands out as HFONT (the dialog manager's template fonts).
HFONT fontHandle(const paint::FontRequest& font);
paint::FontRequest fontOf(HFONT font);  // the dialog font for an unknown handle

// The persistent pixels of a top-level window's client area, which its tree paints into
// (frame.cpp keeps them).
paint::Canvas& clientCanvas(HWND topLevel);
// Whether frame.cpp is composing this top-level window right now.
bool composing(HWND topLevel);

}  // namespace win32
