/*
 * Reads the icon file from the source tree and searches a screen image for a decoded icon by brute
 * force, leaving each position at its first mismatch.
 */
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

std::optional<host::Point> findIcon(const host::Image& screen, const host::Image& icon, int rows) {
    // The whole icon must fit: with rows 24 and height 16, y runs from 0 to 8.
    for (int y = 0; y + icon.height <= std::min(rows, screen.height); ++y) {
        for (int x = 0; x + icon.width <= screen.width; ++x) {
            bool all = true;
            for (int iy = 0; all && iy < icon.height; ++iy)
                for (int ix = 0; all && ix < icon.width; ++ix) {
                    const std::uint32_t p = icon.pixels[std::size_t(iy * icon.width + ix)];
                    // Pixels less than fully opaque are skipped, as blending makes their colour
                    // depend on the background; an icon with no opaque pixel matches at the first
                    // position tried.
                    if (p >> 24 == 0xFF)
                        all = (screen.pixels[std::size_t((y + iy) * screen.width + x + ix)] & 0xFFFFFF) == (p & 0xFFFFFF);
                }
            if (all) return host::Point{x, y};
        }
    }
    return std::nullopt;
}

}  // namespace e2e
