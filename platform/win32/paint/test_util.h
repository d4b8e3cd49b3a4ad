// Helpers the painter's tests share: where on a canvas something was drawn.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

#include "win32/paint/canvas.h"

namespace win32::paint::testing {

// The smallest rectangle holding every pixel that passes the test, in drawing coordinates.
// Only pixels inside area count, when it is given.
inline std::optional<host::Rect> boundsWhere(const Canvas& canvas, const std::function<bool(Colour)>& test,
                                             std::optional<host::Rect> area = std::nullopt) {
    host::Rect within = area.value_or(host::Rect{0, 0, canvas.width(), canvas.height()});
    std::optional<host::Rect> out;
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x) {
            if (!test(canvas.pixel(x, y))) continue;
            if (!out) out = host::Rect{x, y, x + 1, y + 1};
            out->left = std::min(out->left, x);
            out->top = std::min(out->top, y);
            out->right = std::max(out->right, x + 1);
            out->bottom = std::max(out->bottom, y + 1);
        }
    return out;
}

inline std::optional<host::Rect> boundsOf(const Canvas& canvas, Colour colour) {
    return boundsWhere(canvas, [colour](Colour c) { return c == colour; });
}

inline int countIn(const Canvas& canvas, const host::Rect& r, Colour colour) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += canvas.pixel(x, y) == colour;
    return n;
}

// Pixels nearer to colour than to background: the ink of anti-aliased text, whose thin strokes
// may never cover a pixel whole.
inline int countNearer(const Canvas& canvas, const host::Rect& r, Colour colour, Colour background) {
    auto distance = [](Colour a, Colour b) {
        int d = 0;
        for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        return d;
    };
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            Colour c = canvas.pixel(x, y);
            n += distance(c, colour) < distance(c, background);
        }
    return n;
}

// Where two canvases of one size differ.
inline std::optional<host::Rect> differences(const Canvas& a, const Canvas& b) {
    std::optional<host::Rect> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (!out) out = host::Rect{x, y, x + 1, y + 1};
            out->left = std::min(out->left, x);
            out->top = std::min(out->top, y);
            out->right = std::max(out->right, x + 1);
            out->bottom = std::max(out->bottom, y + 1);
        }
    return out;
}

}  // namespace win32::paint::testing
