#include "host/display.h"

namespace host {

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

}  // namespace host
