/*
 * Converts pixels on the client side and moves them with xcb_image. put() and get() both call
 * prepare(), which on first use finds the root visual's channel masks and makes the GC; encode()
 * and decode() depend on those masks. putArgb() needs neither, as it has its own GC and a fixed
 * 32-bit layout. Both ways of putting go through putStrips(), which only queues requests: nothing
 * here flushes the connection. blendOver() works in memory alone.
 */
#include "host/x11/pixels.h"

#include <xcb/xcb_image.h>

#include <algorithm>
#include <bit>

#include "host/x11/connection.h"

namespace host::x11 {
namespace {

// Drops the low bits the mask has no room for, then moves the rest to the mask's place. With mask
// 0xF800 (5 bits from bit 11), 0xFF becomes 0xFF >> 3 = 0x1F and then 0xF800.
uint32_t scaleInto(uint32_t channel, uint32_t mask) {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    return ((channel >> (8 - std::min(bits, 8))) << shift) & mask;
}

uint32_t scaleOutOf(uint32_t pixel, uint32_t mask) {
    if (!mask) return 0;
    const int bits = std::min(std::popcount(mask), 8);
    const uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    // Multiplying before dividing makes a full channel come back as 255, which a plain shift would
    // not: with 5 bits, 31 gives 255 and 16 gives 131.
    return bits == 8 ? value : value * 255 / ((1u << bits) - 1);
}

}  // namespace

Pixels::~Pixels() {
    // The connection must outlive this object. On a broken one no requests are made, and an id of
    // 0 means that GC was never created.
    if (connection_.broken()) return;
    if (gc_) xcb_free_gc(connection_.get(), gc_);
    if (argbGc_) xcb_free_gc(connection_.get(), argbGc_);
}

void Pixels::prepare() {
    // gc_ also marks the masks as read, so later calls cost nothing.
    if (gc_) return;
    xcb_connection_t* c = connection_.get();
    const xcb_screen_t& screen = connection_.screen();
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen.root_visual) {
                masks_[0] = visuals.data->red_mask;
                masks_[1] = visuals.data->green_mask;
                masks_[2] = visuals.data->blue_mask;
            }
    gc_ = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, gc_, screen.root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

uint32_t Pixels::encode(uint32_t argb) const {
    return scaleInto((argb >> 16) & 0xFF, masks_[0]) | scaleInto((argb >> 8) & 0xFF, masks_[1]) |
           scaleInto(argb & 0xFF, masks_[2]);
}

uint32_t Pixels::decode(uint32_t pixel) const {
    return 0xFF000000u | scaleOutOf(pixel, masks_[0]) << 16 | scaleOutOf(pixel, masks_[1]) << 8 |
           scaleOutOf(pixel, masks_[2]);
}

template <class Encode>
void Pixels::putStrips(xcb_window_t window, xcb_gcontext_t gc, uint8_t depth, const Image& image, Rect area,
                       Encode encode) {
    // Clipping to the image keeps the row reads below inside image.pixels; an area wholly outside
    // it draws nothing.
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, image.width);
    area.bottom = std::min(area.bottom, image.height);
    if (area.width() <= 0 || area.height() <= 0) return;
    xcb_connection_t* c = connection_.get();
    // The server gives its limit in 4-byte units; 64 bytes are kept back for the request's own
    // header. A limit of 65535 units leaves 262076 bytes, so at 1000 pixels (4000 bytes) a row a
    // strip holds 65 rows, and 200 rows go as 65, 65, 65 and 5.
    const std::size_t maxBytes = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rowsPerStrip = std::max(1, int(maxBytes / (std::size_t(area.width()) * 4)));
    for (int top = area.top; top < area.bottom; top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, area.bottom - top);
        // With no base, data or size given, xcb_image allocates the strip's memory itself, and
        // xcb_image_destroy frees it.
        xcb_image_t* strip = xcb_image_create_native(c, uint16_t(area.width()), uint16_t(rows),
                                                     XCB_IMAGE_FORMAT_Z_PIXMAP, depth, nullptr, 0, nullptr);
        if (!strip) return;
        for (int y = 0; y < rows; ++y) {
            // Rows are stepped by the full image width, not the area's; area.left is added per
            // pixel.
            const uint32_t* row = &image.pixels[std::size_t(top + y) * std::size_t(image.width)];
            for (int x = 0; x < area.width(); ++x)
                xcb_image_put_pixel(strip, uint32_t(x), uint32_t(y), encode(row[area.left + x]));
        }
        xcb_image_put(c, window, gc, strip, int16_t(area.left), int16_t(top), 0);
        xcb_image_destroy(strip);
    }
}

void Pixels::put(xcb_window_t window, const Image& image, Rect area) {
    prepare();
    putStrips(window, gc_, connection_.screen().root_depth, image, area,
              [this](uint32_t argb) { return encode(argb); });
}

// X lets a GC draw only on drawables of the depth it was made for, so gc_, made on the root,
// cannot serve here. The first window passed in sets the depth, and the GC is kept for later ones.
xcb_gcontext_t Pixels::argbContext(xcb_window_t window) {
    if (!argbGc_) {
        argbGc_ = xcb_generate_id(connection_.get());
        const uint32_t noExposures = 0;
        xcb_create_gc(connection_.get(), argbGc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    return argbGc_;
}

void Pixels::putArgb(xcb_window_t window, const Image& image) {
    const auto premultiplied = [](uint32_t argb) {
        const uint32_t alpha = argb >> 24;
        // Adding 127 rounds to the nearest value: 0x80FF0000 becomes 0x80800000.
        uint32_t out = alpha << 24;
        for (int shift = 0; shift < 24; shift += 8)
            out |= ((((argb >> shift) & 0xFF) * alpha + 127) / 255) << shift;
        return out;
    };
    putStrips(window, argbContext(window), 32, image, Rect{0, 0, image.width, image.height}, premultiplied);
}

Image Pixels::get(xcb_window_t window, Rect area) {
    prepare();
    Image out;
    xcb_image_t* got = xcb_image_get(connection_.get(), window, int16_t(area.left), int16_t(area.top),
                                     uint16_t(area.width()), uint16_t(area.height()), ~0u,
                                     XCB_IMAGE_FORMAT_Z_PIXMAP);
    // The area is not clipped here. When the server refuses the read, as for one reaching outside
    // the screen, the caller gets an image without pixels.
    if (!got) return out;
    out.width = area.width();
    out.height = area.height();
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] =
                decode(xcb_image_get_pixel(got, uint32_t(x), uint32_t(y)));
    xcb_image_destroy(got);
    return out;
}

void blendOver(Image& background, const Image& image) {
    // Both images are aligned at their top left corners, and background outside the common part
    // stays as it was.
    const int width = std::min(background.width, image.width);
    const int height = std::min(background.height, image.height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t src = image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
            uint32_t& dst = background.pixels[std::size_t(y) * std::size_t(background.width) + std::size_t(x)];
            const uint32_t alpha = src >> 24;
            uint32_t out = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t s = (src >> shift) & 0xFF;
                const uint32_t d = (dst >> shift) & 0xFF;
                // The source must not be premultiplied, since its alpha is applied here. With s =
                // 200, d = 100 and alpha 64 the channel becomes (12800 + 19100 + 127) / 255 = 125.
                out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
            }
            dst = out;
        }
    }
}

}  // namespace host::x11
