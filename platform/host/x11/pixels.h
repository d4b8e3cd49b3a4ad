// Moving 0xAARRGGBB images to and from windows in the screen's own pixel format.
#pragma once

#include <xcb/xcb.h>

#include "host/display.h"

namespace host::x11 {

class Connection;

class Pixels {
public:
    explicit Pixels(Connection& connection) : connection_(connection) {}
    ~Pixels();
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    // Puts the part of the image inside area (image coordinates) at the same place in the
    // window, in strips that fit the server's request size.
    void put(xcb_window_t window, const Image& image, Rect area);
    // The same for a window of a 32-bit ARGB visual: pixels go as premultiplied ARGB.
    void putArgb(xcb_window_t window, const Image& image);
    // The window's pixels in area (window coordinates), opaque; empty when it cannot be read.
    Image get(xcb_window_t window, Rect area);

private:
    void prepare();
    xcb_gcontext_t argbContext(xcb_window_t window);
    template <class Encode>
    void putStrips(xcb_window_t window, xcb_gcontext_t gc, uint8_t depth, const Image& image, Rect area,
                   Encode encode);
    uint32_t encode(uint32_t argb) const;
    uint32_t decode(uint32_t pixel) const;

    Connection& connection_;
    xcb_gcontext_t gc_ = 0;
    xcb_gcontext_t argbGc_ = 0;
    uint32_t masks_[3] = {0, 0, 0};  // red, green, blue of the screen's visual
};

// The image laid over an opaque background with its alpha.
void blendOver(Image& background, const Image& image);

}  // namespace host::x11
