// A drawing surface over a 32-bit ARGB host::Image.
//
// Every window is painted into one of these. A child control paints in its own coordinates:
// CanvasScope moves the origin to the child's corner and narrows the clip to the child, and
// puts both back when it ends.
#pragma once

#include <cstdint>

#include "host/display.h"

namespace win32::paint {

// Colours are 0xRRGGBB; the canvas stores them opaque (alpha 0xFF).
using Colour = std::uint32_t;

host::Rect intersect(const host::Rect& a, const host::Rect& b);  // empty rects have right <= left
host::Rect inflate(const host::Rect& r, int dx, int dy);         // negative values shrink
host::Rect offset(const host::Rect& r, int dx, int dy);
inline bool isEmpty(const host::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, Colour background = 0xFFFFFF);
    explicit Canvas(host::Image image);

    // A new size; every pixel becomes the background. Origin and clip are reset.
    void resize(int width, int height, Colour background = 0xFFFFFF);

    int width() const { return image_.width; }
    int height() const { return image_.height; }
    const host::Image& image() const { return image_; }
    host::Image takeImage();  // leaves the canvas empty

    // Drawing coordinates are relative to the origin (in image pixels); nothing is drawn outside
    // the clip (in image pixels, always within the image).
    host::Point origin() const { return origin_; }
    void setOrigin(host::Point origin) { origin_ = origin; }
    host::Rect clip() const { return clip_; }
    void setClip(const host::Rect& imageRect);
    void resetClip();
    // The clip in drawing coordinates.
    host::Rect localClip() const { return offset(clip_, -origin_.x, -origin_.y); }

    void fillRect(const host::Rect& r, Colour colour);
    void setPixel(int x, int y, Colour colour);
    // The colour at a point in drawing coordinates (the clip does not apply), 0 outside the image.
    Colour pixel(int x, int y) const;
    std::uint32_t argb(int x, int y) const;  // the stored value, alpha included
    // Mixes colour into a pixel; coverage 0 leaves it, 255 replaces it.
    void blendPixel(int x, int y, Colour colour, unsigned coverage);

    void hline(int x0, int x1, int y, Colour colour);  // pixels x0 .. x1-1
    void vline(int x, int y0, int y1, Colour colour);  // pixels y0 .. y1-1
    void frameRect(const host::Rect& r, Colour colour);  // 1-pixel outline inside r

    // Draws src with its top-left at (x, y), mixing by the source alpha (0 leaves the canvas).
    void blit(const host::Image& src, int x, int y);

private:
    bool visible(int dx, int dy) const { return clip_.contains({dx, dy}); }

    host::Image image_;
    host::Point origin_;
    host::Rect clip_;
};

// Paints a child area in its own coordinates while it lives.
class CanvasScope {
public:
    CanvasScope(Canvas& canvas, const host::Rect& child);  // child in the current coordinates
    ~CanvasScope();
    CanvasScope(const CanvasScope&) = delete;
    CanvasScope& operator=(const CanvasScope&) = delete;

private:
    Canvas& canvas_;
    host::Point savedOrigin_;
    host::Rect savedClip_;
};

}  // namespace win32::paint
