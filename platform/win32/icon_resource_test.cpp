/*
 * Checks the icon readers against small images built byte by byte. tinyIcon writes a well-formed
 * 2x2 image that the tests decode, patch or pack into a file. The refusal tests start from bytes
 * shown to be accepted, or from bare directory headers, and pair each damaged copy with the reason
 * it must give nothing.
 */
#include "win32/icon_resource.h"

#include <gtest/gtest.h>

namespace {

// A 2x2 icon image of the given depth: top row (A, B), bottom row (C, D), with D masked out.
std::vector<std::uint8_t> tinyIcon(int bitCount, std::vector<std::uint32_t> palette,
                                   std::vector<std::vector<std::uint8_t>> rowsBottomUp) {
    // The header is ten 32-bit values, 40 bytes, so the width lands at offset 4, the doubled
    // height at 8, planes and depth at 12, compression at 16 and the colour count at 32. The
    // damage tests patch by these offsets.
    std::vector<std::uint8_t> b;
    auto u32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(std::uint8_t(v >> (8 * k)));
    };
    u32(40), u32(2), u32(4), u32(1 | std::uint32_t(bitCount) << 16), u32(0), u32(0), u32(0), u32(0);
    u32(std::uint32_t(palette.size())), u32(0);
    for (std::uint32_t rgb : palette) u32(rgb);
    for (auto& row : rowsBottomUp) {
        // Callers give only the meaningful bytes; the padding is added here. At 24 bits two pixels
        // take 6 bytes and the row becomes 8.
        row.resize(std::size_t(2 * bitCount + 31) / 32 * 4, 0);
        b.insert(b.end(), row.begin(), row.end());
    }
    // 0x40 sets the second bit from the left, which is x = 1, and the first mask row stored is the
    // bottom one, so only D is hidden.
    for (std::uint8_t maskRow : {0x40, 0x00}) b.insert(b.end(), {maskRow, 0, 0, 0});  // bottom row, right pixel
    return b;
}

TEST(IconImages, EveryDepthDecodesBottomUpWithTheMask) {
    // Stored low byte first, 0x112233 becomes 33 22 11, the blue, green, red order that the 24-
    // and 32-bit rows spell out.
    const std::uint32_t a = 0x112233, bb = 0x445566, c = 0x778899;
    struct Case {
        int bitCount;
        std::vector<std::uint32_t> palette;
        std::vector<std::vector<std::uint8_t>> rows;
        std::uint32_t expected[3];  // A, B, C; D is masked
    } cases[] = {
        {1, {a, bb}, {{0x80}, {0x40}}, {0xFF000000 | a, 0xFF000000 | bb, 0xFF000000 | bb}},
        {4, std::vector<std::uint32_t>(16, a), {{0x00}, {0x00}}, {0xFF000000 | a, 0xFF000000 | a, 0xFF000000 | a}},
        {8, {a, bb, c}, {{2, 1}, {0, 1}}, {0xFF000000 | a, 0xFF000000 | bb, 0xFF000000 | c}},
        {24, {}, {{0x99, 0x88, 0x77, 0, 0, 0}, {0x33, 0x22, 0x11, 0x66, 0x55, 0x44}},
         {0xFF000000 | a, 0xFF000000 | bb, 0xFF000000 | c}},
        {32, {}, {{0x99, 0x88, 0x77, 0x80, 0, 0, 0, 0}, {0x33, 0x22, 0x11, 0xFF, 0x66, 0x55, 0x44, 0x40}},
         {0xFF000000 | a, 0x40000000 | bb, 0x80000000 | c}},
        {32, {}, {{0x99, 0x88, 0x77, 0, 0, 0, 0, 0}, {0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0}},
         {0xFF000000 | a, 0xFF000000 | bb, 0xFF000000 | c}},
    };
    // The two 32-bit cases differ in their alpha bytes. With some alpha set, B keeps its 0x40 and
    // D is clear through its own zero alpha; with none set, the pixels turn opaque and the mask
    // hides D.
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.bitCount) + " bits");
        auto image = win32::decodeIconImage(tinyIcon(k.bitCount, k.palette, k.rows));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{k.expected[0], k.expected[1], k.expected[2], 0}));
    }
    // The bottom row's 0x10 asks for index 1 from a palette of one colour.
    EXPECT_FALSE(win32::decodeIconImage(tinyIcon(4, {a}, {{0x10}, {0}})))
        << "an index beyond the palette";
}

TEST(IconImages, ADamagedImageGivesNothing) {
    // This image is 64 bytes: header 40, palette 8, pixel rows 8, mask 8.
    const std::vector<std::uint8_t> good = tinyIcon(8, {0x112233, 0x445566}, {{0, 1}, {1, 0}});
    ASSERT_TRUE(win32::decodeIconImage(good));
    // Overwrites four bytes, low byte first, in a copy. At offset 12 that covers both planes and
    // depth, which is why that case writes the plane count again.
    auto with = [&](std::size_t at, std::uint32_t value) {
        auto b = good;
        for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = std::uint8_t(value >> (8 * k));
        return b;
    };
    // Each change leaves the other fields valid, so one rule at a time is tried. 200 colours pass
    // the limit of 256 but need 800 bytes where 24 remain, and 1026 is even, so only the height
    // limit refuses it.
    const std::pair<std::vector<std::uint8_t>, const char*> damaged[] = {
        {with(0, 12), "a header too small for the fields read"},
        {with(0, 0xFFFFFFF0), "a header beyond the bytes"},
        {with(4, 0), "no width"},
        {with(8, 3), "an odd doubled height"},
        {with(8, 1026), "taller than an icon can be"},
        {with(12, 1 | 7u << 16), "seven bits per pixel"},
        {with(16, 1), "compressed"},
        {with(32, 200), "a palette running past the bytes"},
        {std::vector<std::uint8_t>(good.begin(), good.end() - 1), "the mask cut short"},
    };
    for (const auto& [bytes, why] : damaged) EXPECT_FALSE(win32::decodeIconImage(bytes)) << why;
}

TEST(IconGroups, ADirectoryThatIsNotWholeIsRefused) {
    // reserved, type, count, then one 14-byte entry: 32x32, 16 colours, 1 plane, 4 bits, 744 bytes, id 1.
    const std::vector<std::uint8_t> one = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, 0xE8, 2, 0, 0, 1, 0};
    auto group = win32::parseIconGroup(one);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->size(), 1u);
    EXPECT_EQ((*group)[0].id, 1);
    // 0xE8, 2 read low byte first is 2 * 256 + 232 = 744.
    EXPECT_EQ((*group)[0].bytesInRes, 744u);

    const std::pair<std::vector<std::uint8_t>, const char*> refused[] = {
        {{0, 0, 1, 0}, "no count"},
        {{0, 0, 2, 0, 0, 0}, "a cursor directory"},
        {{1, 0, 1, 0, 0, 0}, "reserved is not zero"},
        {std::vector<std::uint8_t>(one.begin(), one.end() - 1), "the entry is cut short"},
        // Six bytes claiming 65535 entries: refused before room for them is made.
        {{0, 0, 1, 0, 0xFF, 0xFF}, "more entries than bytes"},
    };
    for (const auto& [bytes, why] : refused) EXPECT_FALSE(win32::parseIconGroup(bytes)) << why;
}

TEST(IconFiles, EveryImageInOrderAndNothingFromADamagedFile) {
    const std::vector<std::uint8_t> image8 = tinyIcon(8, {0x112233, 0x445566}, {{0, 1}, {1, 0}});
    const std::vector<std::uint8_t> image24 = tinyIcon(24, {}, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    // ICONDIR with two 16-byte entries (size at +8, offset at +12), then the images.
    std::vector<std::uint8_t> file = {0, 0, 1, 0, 2, 0};
    // The first eight bytes are the same for both images, so the second entry says 8 bits for a
    // 24-bit image. That does no harm, as the decoder takes the depth from the image itself.
    auto entry = [&](std::size_t size, std::size_t offset) {
        file.insert(file.end(), {2, 2, 0, 0, 1, 0, 8, 0});
        for (std::size_t v : {size, offset})
            for (int k = 0; k < 4; ++k) file.push_back(std::uint8_t(v >> (8 * k)));
    };
    // The directory takes 6 + 2 * 16 = 38 bytes, so the first image starts there and the second at
    // 38 + 64 = 102.
    entry(image8.size(), 38);
    entry(image24.size(), 38 + image8.size());
    file.insert(file.end(), image8.begin(), image8.end());
    file.insert(file.end(), image24.begin(), image24.end());

    auto images = win32::decodeIconFile(file);
    ASSERT_TRUE(images);
    ASSERT_EQ(images->size(), 2u);
    // The two pictures differ, so a swapped order or a wrong slice would show here.
    EXPECT_EQ((*images)[0].pixels, win32::decodeIconImage(image8)->pixels);
    EXPECT_EQ((*images)[1].pixels, win32::decodeIconImage(image24)->pixels);

    auto damaged = [&](std::size_t at, std::uint8_t value) {
        auto b = file;
        b[at] = value;
        return b;
    };
    // Offset 6 + 16 + 15 is the top byte of the second entry's image offset, which turns 102 into
    // 0x7F000066. Offset 38 + 4 is the low byte of the first image's width.
    const std::pair<std::vector<std::uint8_t>, const char*> refused[] = {
        {std::vector<std::uint8_t>(file.begin(), file.end() - 1), "the last image cut short"},
        {damaged(2, 2), "a cursor file"},
        {damaged(4, 0xFF), "more entries than bytes"},
        {damaged(6 + 16 + 15, 0x7F), "an image beyond the file"},
        {damaged(38 + 4, 0), "an image without a width"},
    };
    for (const auto& [bytes, why] : refused) EXPECT_FALSE(win32::decodeIconFile(bytes)) << why;
}

}  // namespace
