/*
 * Picks an icon image for a wanted size and spells a hot key for the user; the two functions share
 * no state.
 */
#include "host/display.h"

#include <cstdio>

namespace host {

// With widths 48, 32 and 16 and a size of 20, 48 is taken first, 32 replaces it and 16 is passed
// over. The result points into images, and is null when no image has pixels.
const Image* bestImage(const std::vector<Image>& images, int size) {
    const Image* best = nullptr;
    for (const Image& image : images) {
        if (image.pixels.empty()) continue;
        const bool bigEnough = image.width >= size && image.height >= size;
        if (!best) {
            best = &image;
        } else if (bigEnough) {
            const bool bestBigEnough = best->width >= size && best->height >= size;
            if (!bestBigEnough || image.width < best->width) best = &image;
        } else if (best->width < size && image.width > best->width) {
            best = &image;
        }
    }
    return best;
}

std::string hotKeyName(unsigned modifiers, unsigned vk) {
    std::string name;
    if (modifiers & ModControl) name += "Ctrl+";
    if (modifiers & ModAlt) name += "Alt+";
    if (modifiers & ModShift) name += "Shift+";
    if (modifiers & ModWin) name += "Win+";
    // F keys count from 0x70, so 0x7B gives 0x7B - 0x70 + 1 = 12, "F12".
    constexpr unsigned kF1 = 0x70, kF24 = 0x87;
    if (vk >= kF1 && vk <= kF24) return name + "F" + std::to_string(vk - kF1 + 1);
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return name + char(vk);
    char code[16];
    std::snprintf(code, sizeof code, "key 0x%02X", vk);
    return name + code;
}

}  // namespace host
