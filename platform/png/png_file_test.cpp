#include "png/png_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace png {
namespace {

// A folder of this run's own, removed when the run ends.
const std::filesystem::path& scratchDir() {
    static const struct Scratch {
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("harnolt-png-" + std::to_string(::getpid()));
        Scratch() { std::filesystem::create_directories(dir); }
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } scratch;
    return scratch.dir;
}

TEST(Png, RoundTripKeepsEveryChannel) {
    geometry::Image image{3, 2, {0xFF000080u, 0xFFC0C0C0u, 0x00000000u, 0x80FF0000u, 0xFFFFFFFFu, 0x01020304u}};
    auto path = (scratchDir() / "round_trip.png").string();
    std::string error;
    ASSERT_TRUE(savePng(image, path, &error)) << error;
    auto back = loadPng(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->pixels, image.pixels);
    std::filesystem::remove(path);
}

TEST(Png, FailuresAreReported) {
    std::string error;
    EXPECT_FALSE(savePng(geometry::Image{2, 2, {1, 2, 3, 4}}, "/nonexistent-harnolt-dir/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-harnolt-dir/x.png"), std::string::npos) << error;
    EXPECT_FALSE(savePng(geometry::Image{2, 2, {1, 2, 3}}, (scratchDir() / "short.png").string(), &error));
    EXPECT_FALSE(savePng(geometry::Image{}, (scratchDir() / "empty.png").string(), nullptr));

    EXPECT_FALSE(loadPng((scratchDir() / "missing.png").string()));
    auto notPng = scratchDir() / "not.png";
    { std::ofstream(notPng) << "hello"; }
    EXPECT_FALSE(loadPng(notPng.string()));
}

}  // namespace
}  // namespace png
