// Device contexts over a window's part of its top-level frame, brushes and icons.
//
// A DC draws into the persistent client pixels of the window's top-level window, with its origin
// at the window's client area and its clip narrowed by every ancestor's client area. Drawing
// outside a composition (GetDC from a timer) marks the frame to be shown again.
#include <map>

#include "win32/device_context.h"
#include "win32api/gdi.h"
#include "win32/icon_images.h"
#include "win32/paint/classic_look.h"
#include "win32/session.h"
#include "win32/window_calls.h"

namespace win32 {
namespace {

GdiObjects& gdi() { return session().gdi(); }

// The rectangle (in the top-level client's pixels) a window may draw in, and its client origin.
bool placeOf(HWND handle, host::Point& origin, host::Rect& clip) {
    auto& table = windowTable();
    Window* w = table.find(handle);
    Window* top = table.find(topLevelOf(handle));
    if (!w || !top) return false;
    host::Point topOrigin = clientOriginOnScreen(*top);
    // Walks from the window up to its top-level window. The first round sets origin and clip, the
    // later ones only narrow the clip. An 80 by 24 child at 10, 10 in a client area 50 wide and
    // 200 high starts with {10, 10, 90, 34} and ends with {10, 10, 50, 34}.
    for (Window* a = w; a; a = a->parent ? table.find(a->parent) : nullptr) {
        host::Point o = clientOriginOnScreen(*a);
        host::Rect r = paint::offset(clientRect(*a), o.x - topOrigin.x, o.y - topOrigin.y);
        if (a == w) {
            origin = {o.x - topOrigin.x, o.y - topOrigin.y};
            clip = r;
        } else {
            clip = paint::intersect(clip, r);
        }
    }
    return true;
}

// Origin and clip are fixed when the DC is opened; moving the window later does not change them.
// Each successful call adds an entry that stays until closeDC.
HDC openDC(HWND handle) {
    host::Point origin;
    host::Rect clip;
    if (!placeOf(handle, origin, clip)) return nullptr;
    HDC dc(session().newHandleValue());
    gdi().dcs[dc.value] = DeviceContext{&clientCanvas(topLevelOf(handle)), handle, origin, clip};
    return dc;
}

void closeDC(HDC dc) {
    auto found = gdi().dcs.find(dc.value);
    if (found == gdi().dcs.end()) return;
    HWND top = topLevelOf(found->second.window);
    gdi().dcs.erase(found);
    if (Window* t = windowTable().find(top); t && !composing(top)) setFramePending(*t, true);
}

}  // namespace

paint::FontCache& fontCache() { return gdi().fontCache; }

// Null for a handle that is unknown or already released. The pointer holds until the DC is closed.
DeviceContext* deviceContext(HDC dc) {
    auto found = gdi().dcs.find(dc.value);
    return found == gdi().dcs.end() ? nullptr : &found->second;
}

// All DCs of a top-level window share one canvas, so clip and origin are set afresh on each call.
// Code that works with two DCs must ask again before drawing through the first, or it draws at the
// second one's place.
paint::Canvas* canvasOf(HDC dc) {
    DeviceContext* d = deviceContext(dc);
    if (!d || !d->canvas) return nullptr;
    d->canvas->resetClip();
    d->canvas->setClip(d->clip);
    d->canvas->setOrigin(d->origin);
    return d->canvas;
}

// An index that is not listed gives the button face colour.
paint::Colour sysColour(int index) {
    namespace c = paint::colours;
    switch (index) {
        case COLOR_WINDOW: return c::Window;
        case COLOR_WINDOWTEXT: return c::WindowText;
        case COLOR_HIGHLIGHT: return c::Highlight;
        case COLOR_HIGHLIGHTTEXT: return c::HighlightText;
        case COLOR_BTNFACE: return c::ButtonFace;
        case COLOR_BTNSHADOW: return c::ButtonShadow;
        case COLOR_BTNTEXT: return c::ButtonText;
        case COLOR_BTNHIGHLIGHT: return c::ButtonHighlight;
        case 2: return c::ActiveCaption;
        case 3: return c::InactiveCaption;
        case 4: return c::Menu;
        case 7: return c::MenuText;
        case 9: return c::CaptionText;
        case 17: return c::GrayText;
        default: return c::ButtonFace;
    }
}

// A brush of COLOR_WINDOW + 1 gives the window colour. Zero and values above 31 name no system
// colour here and give the button face.
paint::Colour brushColour(HBRUSH brush) {
    // COLOR_* + 1 stands for that system colour, as class backgrounds are often given.
    if (brush.value >= 1 && brush.value <= 31) return sysColour(int(brush.value) - 1);
    return paint::colours::ButtonFace;
}

// Equal requests share one handle, so a program that asks for the same font at every paint does
// not make the table grow.
HFONT fontHandle(const paint::FontRequest& font) {
    for (auto& [value, f] : gdi().fonts)
        if (f == font) return HFONT(value);
    HFONT handle(session().newHandleValue());
    gdi().fonts[handle.value] = font;
    return handle;
}

// A null or unknown handle gives the dialog font, so the caller always has something to draw with.
paint::FontRequest fontOf(HFONT font) {
    auto found = gdi().fonts.find(font.value);
    return found == gdi().fonts.end() ? paint::dialogFont() : found->second;
}

HDC beginPaint(HWND handle, PAINTSTRUCT* paint) {
    Window* w = windowTable().find(handle);
    if (!w) return nullptr;
    HDC dc = openDC(handle);
    if (paint) {
        *paint = PAINTSTRUCT{};
        host::Rect r = clientRect(*w);
        paint->hdc = dc;
        paint->fErase = w->needsErase ? TRUE : FALSE;
        paint->rcPaint = RECT{r.left, r.top, r.right, r.bottom};
    }
    setPaintNeeds(*w, false, false);
    return dc;
}

void endPaint(HWND, HDC dc) { closeDC(dc); }
HDC getDC(HWND handle) { return openDC(handle); }
void releaseDC(HDC dc) { closeDC(dc); }

}  // namespace win32

using namespace win32;

// The call is journalled before the handle is checked, so a failed call shows up in the journal
// too; the other functions below do the same.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    session().journal().call("BeginPaint", window);
    if (!windowOf(window)) return nullptr;
    return beginPaint(window, paint);
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    session().journal().call("EndPaint", window);
    if (!paint) return FALSE;
    // The DC to close comes from the structure, so it must be the one that BeginPaint filled in.
    endPaint(window, paint->hdc);
    return TRUE;
}

HDC GetDC(HWND window) {
    session().journal().call("GetDC", window);
    if (!windowOf(window)) return nullptr;
    return getDC(window);
}

int ReleaseDC(HWND window, HDC dc) {
    session().journal().call("ReleaseDC", window, dc);
    // A DC released twice gives 0 the second time, as its entry is already gone. The window
    // argument is only journalled.
    if (!deviceContext(dc)) return 0;
    releaseDC(dc);
    return 1;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    session().journal().call("FillRect", dc, rect ? Raw{"{" + std::to_string(rect->left) + ", " +
                                                      std::to_string(rect->top) + ", " + std::to_string(rect->right) +
                                                      ", " + std::to_string(rect->bottom) + "}"}
                                                : Raw{"NULL"},
                             brush);
    paint::Canvas* canvas = canvasOf(dc);
    if (!canvas || !rect) return 0;
    // The rectangle is in the window's client coordinates; canvasOf has just set the origin and
    // clip that place it in the top-level pixels.
    canvas->fillRect({rect->left, rect->top, rect->right, rect->bottom}, brushColour(brush));
    return 1;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    session().journal().call("DrawIcon", dc, x, y, icon);
    paint::Canvas* canvas = canvasOf(dc);
    // Asks for the 32 pixel image, where a caption asks for 16.
    const host::Image* image = iconImage(icon, 32);
    if (!canvas || !image) return FALSE;
    canvas->blit(*image, x, y);
    return TRUE;
}

