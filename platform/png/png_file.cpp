#include "png/png_file.h"

#include <cstring>
#include <vector>

#include <png.h>

namespace png {

bool savePng(const geometry::Image& image, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (image.width <= 0 || image.height <= 0) return fail("the image is empty");
    if (image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return fail("the image has " + std::to_string(image.pixels.size()) + " pixels for " +
                    std::to_string(image.width) + "x" + std::to_string(image.height));

    std::vector<png_byte> rgba(image.pixels.size() * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        std::uint32_t p = image.pixels[i];
        rgba[i * 4 + 0] = png_byte(p >> 16);
        rgba[i * 4 + 1] = png_byte(p >> 8);
        rgba[i * 4 + 2] = png_byte(p);
        rgba[i * 4 + 3] = png_byte(p >> 24);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        std::string why = png.message;
        png_image_free(&png);
        return fail(path + ": " + why);
    }
    return true;
}

std::optional<geometry::Image> loadPng(const std::string& path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    geometry::Image image;
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.resize(std::size_t(png.width) * png.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const png_byte* p = &rgba[i * 4];
        image.pixels[i] = std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
    return image;
}

}  // namespace png
