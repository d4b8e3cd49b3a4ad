// Points, rectangles and pixels: the plain values the display interface, the painter and the PNG
// files share. A leaf below every layer: it includes nothing of ours.
#pragma once

#include <cstdint>
#include <vector>

namespace geometry {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Point centre() const { return {left + width() / 2, top + height() / 2}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Pixels as 0xAARRGGBB, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

}  // namespace geometry
