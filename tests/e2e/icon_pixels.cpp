#include "icon_pixels.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "win32/icon_resource.h"

namespace e2e {

std::vector<host::Image> iconFileImages() {
    std::ifstream in(HARNOLT_SOURCE_DIR "/launcher/harnolt.ico", std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    // A failed decode becomes an empty list, so callers see no images rather than an error.
    return win32::decodeIconFile(file).value_or(std::vector<host::Image>{});
}

namespace {

bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

}  // namespace

std::optional<host::Point> findIcon(const host::Image& screen, const host::Image& icon, int rows, int tolerance) {
    for (int y = 0; y + icon.height <= std::min(rows, screen.height); ++y) {
        for (int x = 0; x + icon.width <= screen.width; ++x) {
            bool all = true;
            for (int iy = 0; all && iy < icon.height; ++iy)
                for (int ix = 0; all && ix < icon.width; ++ix) {
                    const std::uint32_t p = icon.pixels[std::size_t(iy * icon.width + ix)];
                    if (p >> 24 == 0xFF)
                        all = near(screen.pixels[std::size_t((y + iy) * screen.width + x + ix)], p, tolerance);
                }
            if (all) return host::Point{x, y};
        }
    }
    return std::nullopt;
}

}  // namespace e2e
