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
    const auto images = win32::decodeIconFile(file);
    if (!images) {
        std::fprintf(stderr, "ico_to_png: %s is not an icon file, or an image in it cannot be read\n", argv[1]);
        return 1;
    }
    for (const host::Image& image : *images) {
        const std::string size_name = std::to_string(image.width) + "x" + std::to_string(image.height);
        const std::filesystem::path folder = std::filesystem::path(argv[2]) / size_name / "apps";
        std::filesystem::create_directories(folder);
        std::string error;
        if (!png::savePng(image, (folder / (std::string(argv[3]) + ".png")).string(), &error)) {
            std::fprintf(stderr, "ico_to_png: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
