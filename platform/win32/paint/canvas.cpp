/*
 * Draws rectangles, lines, single pixels and images into a 32-bit pixel buffer. Drawing calls take
 * coordinates relative to the origin, add the origin to get image pixels, and then cut the result
 * to the clip. The clip is kept inside the image, so the drawing loops need no bounds check of
 * their own. CanvasScope changes origin and clip together for a child area, and nested scopes must
 * end in reverse order.
 */
#include "win32/paint/canvas.h"

#include <algorithm>
#include <utility>

namespace win32::paint {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint32_t mix(std::uint32_t under, std::uint32_t over, unsigned alpha) {
    // Per channel (over*a + under*(255-a)) / 255, rounded; the result is opaque.
    auto channel = [&](int shift) {
        unsigned u = (under >> shift) & 0xFF, o = (over >> shift) & 0xFF;
        unsigned v = o * alpha + u * (255 - alpha) + 127;
        // Divides by 255 using shifts. For white under black at alpha 128, v is 255*127 + 127 =
        // 32512, and (32512 + 127) >> 8 gives 127.
        return ((v + (v >> 8)) >> 8) << shift;
    };
    return kOpaque | channel(16) | channel(8) | channel(0);
}

}  // namespace

host::Rect intersect(const host::Rect& a, const host::Rect& b) {
    host::Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    // Collapses an empty result to zero size at its top-left corner. {0,0,4,4} with {6,1,9,3}
    // would give right 4 left of left 6, and becomes {6,1,6,1}.
    if (isEmpty(r)) return {r.left, r.top, r.left, r.top};
    return r;
}

host::Rect inflate(const host::Rect& r, int dx, int dy) {
    return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}

host::Rect offset(const host::Rect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

Canvas::Canvas(int width, int height, Colour background) { resize(width, height, background); }

Canvas::Canvas(host::Image image) : image_(std::move(image)) {
    // Brings the buffer to width times height, which the pixel indexing relies on. Added pixels
    // are 0, which is transparent.
    image_.pixels.resize(std::size_t(std::max(0, image_.width)) * std::size_t(std::max(0, image_.height)));
    resetClip();
}

void Canvas::resize(int width, int height, Colour background) {
    image_.width = std::max(0, width);
    image_.height = std::max(0, height);
    image_.pixels.assign(std::size_t(image_.width) * std::size_t(image_.height), kOpaque | background);
    origin_ = {};
    resetClip();
}

host::Image Canvas::takeImage() {
    host::Image out = std::move(image_);
    // Moving from the image does not clear its width and height, so it is reset before resetClip
    // reads them.
    image_ = {};
    origin_ = {};
    resetClip();
    return out;
}

void Canvas::setClip(const host::Rect& imageRect) {
    // Cutting to the image here is what lets drawing trust the clip as its bounds.
    clip_ = intersect(imageRect, {0, 0, image_.width, image_.height});
}

void Canvas::resetClip() { clip_ = {0, 0, image_.width, image_.height}; }

void Canvas::fillRect(const host::Rect& r, Colour colour) {
    host::Rect d = intersect(offset(r, origin_.x, origin_.y), clip_);
    for (int y = d.top; y < d.bottom; ++y) {
        auto row = image_.pixels.begin() + std::ptrdiff_t(y) * image_.width;
        std::fill(row + d.left, row + d.right, kOpaque | colour);
    }
}

void Canvas::setPixel(int x, int y, Colour colour) {
    int dx = x + origin_.x, dy = y + origin_.y;
    if (visible(dx, dy)) image_.pixels[std::size_t(dy) * image_.width + dx] = kOpaque | colour;
}

std::uint32_t Canvas::argb(int x, int y) const {
    int dx = x + origin_.x, dy = y + origin_.y;
    // Reads are checked against the image and not the clip, so a pixel hidden from drawing can
    // still be read.
    if (dx < 0 || dy < 0 || dx >= image_.width || dy >= image_.height) return 0;
    return image_.pixels[std::size_t(dy) * image_.width + dx];
}

Colour Canvas::pixel(int x, int y) const { return argb(x, y) & 0xFFFFFFu; }

void Canvas::blendPixel(int x, int y, Colour colour, unsigned coverage) {
    int dx = x + origin_.x, dy = y + origin_.y;
    if (coverage == 0 || !visible(dx, dy)) return;
    auto& p = image_.pixels[std::size_t(dy) * image_.width + dx];
    // Capped because mix computes 255 - alpha in unsigned arithmetic, which would wrap for larger
    // values.
    p = mix(p, colour, std::min(coverage, 255u));
}

void Canvas::hline(int x0, int x1, int y, Colour colour) { fillRect({x0, y, x1, y + 1}, colour); }

void Canvas::vline(int x, int y0, int y1, Colour colour) { fillRect({x, y0, x + 1, y1}, colour); }

void Canvas::frameRect(const host::Rect& r, Colour colour) {
    if (isEmpty(r)) return;
    hline(r.left, r.right, r.top, colour);
    hline(r.left, r.right, r.bottom - 1, colour);
    // The side lines leave out the top and bottom rows, already drawn above. For a rectangle one
    // pixel high they are empty.
    vline(r.left, r.top + 1, r.bottom - 1, colour);
    vline(r.right - 1, r.top + 1, r.bottom - 1, colour);
}

void Canvas::blit(const host::Image& src, int x, int y) {
    // An image with fewer pixels than its size claims is not drawn at all, as the loop would read
    // past its end.
    if (src.pixels.size() < std::size_t(src.width) * std::size_t(src.height)) return;
    host::Rect d = intersect({x + origin_.x, y + origin_.y, x + origin_.x + src.width, y + origin_.y + src.height}, clip_);
    for (int dy = d.top; dy < d.bottom; ++dy) {
        int sy = dy - (y + origin_.y);
        for (int dx = d.left; dx < d.right; ++dx) {
            int sx = dx - (x + origin_.x);
            std::uint32_t s = src.pixels[std::size_t(sy) * src.width + sx];
            unsigned alpha = s >> 24;
            if (alpha == 0) continue;
            auto& p = image_.pixels[std::size_t(dy) * image_.width + dx];
            p = alpha == 255 ? s : mix(p, s, alpha);
        }
    }
}

CanvasScope::CanvasScope(Canvas& canvas, const host::Rect& child)
    : canvas_(canvas), savedOrigin_(canvas.origin()), savedClip_(canvas.clip()) {
    host::Point o = canvas.origin();
    host::Rect inImage = offset(child, o.x, o.y);
    // Intersecting with the saved clip keeps a child inside its parent, however large its own
    // rectangle is.
    canvas.setClip(intersect(inImage, savedClip_));
    canvas.setOrigin({inImage.left, inImage.top});
}

CanvasScope::~CanvasScope() {
    canvas_.setOrigin(savedOrigin_);
    canvas_.setClip(savedClip_);
}

}  // namespace win32::paint
