// ico_to_png ICO DIR NAME: writes each image of a .ico file as DIR/<w>x<h>/apps/NAME.png, the
// layout of an icon theme, for the programs' icons in the desktop's menus.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "png/png_file.h"
#include "win32/icon_resource.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ico_to_png ICO DIR NAME\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    auto le16 = [&](std::size_t at) { return unsigned(file[at] | file[at + 1] << 8); };
    auto le32 = [&](std::size_t at) { return le16(at) | le16(at + 2) << 16; };
    // ICONDIR: reserved, type 1, count; then an ICONDIRENTRY of 16 bytes per image.
    if (file.size() < 6 || le16(0) != 0 || le16(2) != 1 || file.size() < 6 + 16 * std::size_t(le16(4))) {
        std::fprintf(stderr, "ico_to_png: %s is not an icon file\n", argv[1]);
        return 1;
    }
    for (unsigned i = 0; i < le16(4); ++i) {
        const std::size_t entry = 6 + 16 * i, size = le32(entry + 8), offset = le32(entry + 12);
        if (offset > file.size() || size > file.size() - offset) {
            std::fprintf(stderr, "ico_to_png: image %u of %s lies outside the file\n", i, argv[1]);
            return 1;
        }
        auto image = win32::decodeIconImage(std::span(file).subspan(offset, size));
        if (!image) {
            std::fprintf(stderr, "ico_to_png: image %u of %s cannot be read\n", i, argv[1]);
            return 1;
        }
        const std::string size_name = std::to_string(image->width) + "x" + std::to_string(image->height);
        const std::filesystem::path folder = std::filesystem::path(argv[2]) / size_name / "apps";
        std::filesystem::create_directories(folder);
        std::string error;
        if (!png::savePng(*image, (folder / (std::string(argv[3]) + ".png")).string(), &error)) {
            std::fprintf(stderr, "ico_to_png: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
