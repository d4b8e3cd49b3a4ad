#include "win32/icon_images.h"

#include <gtest/gtest.h>

#include "testdata/resource_session.h"
#include "testdata/sample_ids.h"
#include "win32api/errors.h"

namespace {

using Icons = resource_tests::ResourceSession;

// Values are 0xAARRGGBB with full alpha, so opaque black (0xFF000000) stays distinct from a masked
// pixel, which is 0.
constexpr std::uint32_t vga[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                   0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                   0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

// Rows follow each other from the top without padding: (0, 31) in a 32-wide image is index 992.
// Nothing checks the range, so a test asserts the size before it reads.
std::uint32_t pixel(const host::Image& image, int x, int y) { return image.pixels[std::size_t(y * image.width + x)]; }

TEST_F(Icons, TheGroupListsBothImagesWithTheirIconIds) {
    auto group = win32::parseIconGroup(bytesOf(MAKEINTRESOURCEA(IDI_SAMPLE), RT_GROUP_ICON));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->size(), 2u);
    // 40-byte header, 64 of palette, then XOR and AND rows of 4-byte multiples.
    struct {
        int size;
        // At 4 bits a pixel, 32 pixels take 16 bytes and their mask bits 4, giving 744 in all. At
        // 16 pixels the colour row is 8 bytes and the 2 mask bytes are padded to 4, giving 296.
        std::uint32_t bytes;
    } expected[] = {{32, 40 + 64 + 32 * 16 + 32 * 4}, {16, 40 + 64 + 16 * 8 + 16 * 4}};
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& e = (*group)[k];
        EXPECT_EQ(e.width, expected[k].size);
        EXPECT_EQ(e.height, expected[k].size);
        EXPECT_EQ(e.colorCount, 16);
        EXPECT_EQ(e.planes, 1);
        EXPECT_EQ(e.bitCount, 4);
        EXPECT_EQ(e.bytesInRes, expected[k].bytes);
        // The id in the directory must lead to an RT_ICON resource of just the size the directory
        // promised.
        EXPECT_EQ(win32::resourceBytes(MAKEINTRESOURCEA(e.id), RT_ICON).size(), e.bytesInRes);
    }
    auto second = win32::parseIconGroup(bytesOf("MAINICON", RT_GROUP_ICON));
    ASSERT_TRUE(second);
    EXPECT_EQ((std::vector{(*group)[0].id, (*group)[1].id, (*second)[0].id, (*second)[1].id}),
              (std::vector<std::uint16_t>{1, 2, 3, 4}))
        << "icon images are numbered through the whole script";
}

TEST_F(Icons, TheSampleImagesDecodeWithPaletteAndMask) {
    HICON icon = LoadIconA(session.instance(), MAKEINTRESOURCEA(IDI_SAMPLE));
    ASSERT_TRUE(icon);
    const host::Image* large = win32::iconImage(icon, 32);
    ASSERT_NE(large, nullptr);
    ASSERT_EQ(large->width, 32);
    ASSERT_EQ(large->height, 32);
    // Bands: colour (x / 4 + 2 * (y / 8)) % 16; the 4x4 block at the top right is clear.
    EXPECT_EQ(pixel(*large, 0, 0), vga[0]);
    // By the formula, (5, 0) gives 1 + 0, (0, 31) gives 0 + 6 and (27, 20) gives 6 + 4. The points
    // (31, 3) and (31, 4) lie on either side of the clear block's lower edge.
    EXPECT_EQ(pixel(*large, 5, 0), vga[1]);
    EXPECT_EQ(pixel(*large, 0, 31), vga[6]);
    EXPECT_EQ(pixel(*large, 27, 20), vga[10]);
    EXPECT_EQ(pixel(*large, 28, 0), 0u);
    EXPECT_EQ(pixel(*large, 31, 3), 0u);
    EXPECT_EQ(pixel(*large, 31, 4), vga[7]);

    const host::Image* small = win32::iconImage(icon, 16);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(small->width, 16);
    // Red with a white diagonal; the left column clear.
    EXPECT_EQ(pixel(*small, 0, 5), 0u);
    EXPECT_EQ(pixel(*small, 5, 5), vga[15]);
    EXPECT_EQ(pixel(*small, 6, 5), vga[9]);
    // An image decoded upside down would have the white diagonal in this corner.
    EXPECT_EQ(pixel(*small, 15, 0), vga[9]);
    // Pointers are compared, so the look-up must return the same image object; 20 is 4 away from
    // 16 but 12 away from 32.
    EXPECT_EQ(win32::iconImage(icon, 20), small) << "the closest size is chosen, and kept";
}

TEST_F(Icons, EveryImageOfTheGroupLargestFirstSharedWithTheSizedLookUp) {
    HICON icon = LoadIconA(session.instance(), MAKEINTRESOURCEA(IDI_SAMPLE));
    const std::vector<host::Image> images = win32::iconImages(icon);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 32);
    EXPECT_EQ(images[1].width, 16);
    EXPECT_EQ(images[1].pixels, win32::iconImage(icon, 16)->pixels);
}

TEST_F(Icons, LoadIconAFindsGroupsAndSystemIconsAndShares) {
    HICON byId = LoadIconA(session.instance(), MAKEINTRESOURCEA(IDI_SAMPLE));
    HICON byName = LoadIconA(session.instance(), "MainIcon");
    HICON byText = LoadIconA(session.instance(), "#128");
    HICON error = LoadIconA(nullptr, IDI_ERROR);
    HICON application = LoadIconA(nullptr, IDI_APPLICATION);
    EXPECT_TRUE(byId && byName && error && application);
    EXPECT_EQ(byText, byId);
    EXPECT_NE(byName, byId);
    EXPECT_EQ(LoadIconA(nullptr, IDI_HAND), error);
    EXPECT_FALSE(LoadIconA(session.instance(), "NoSuchIcon"));
    EXPECT_EQ(session.lastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(session.journal().only({"LoadIconA"}),
              (std::vector<std::string>{"LoadIconA(4194304, 128)", "LoadIconA(4194304, \"MainIcon\")",
                                        "LoadIconA(4194304, \"#128\")", "LoadIconA(NULL, 32513)",
                                        "LoadIconA(NULL, 32512)", "LoadIconA(NULL, 32513)",
                                        "LoadIconA(4194304, \"NoSuchIcon\")"}));

    EXPECT_TRUE(DestroyIcon(byId));
    EXPECT_NE(win32::iconImage(byId, 32), nullptr) << "a shared icon outlives DestroyIcon";
    EXPECT_FALSE(DestroyIcon(HICON(0x7777u)));
    EXPECT_EQ(win32::iconImage(HICON(0x7777u), 32), nullptr);
}

TEST_F(Icons, SystemIconsAreDrawnAtTheAskedSize) {
    for (LPCSTR id : {IDI_APPLICATION, IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION}) {
        const host::Image* image = win32::iconImage(LoadIconA(nullptr, id), 32);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 32);
        EXPECT_EQ(image->pixels.size(), 32u * 32u);
        EXPECT_EQ(pixel(*image, 0, 0), 0u) << "corners are clear";
        // The shift leaves the alpha byte alone, so the colour drawn there doesn't matter.
        EXPECT_EQ(pixel(*image, 16, 20) >> 24, 0xFFu) << "the middle is opaque";
    }
    const host::Image* hand = win32::iconImage(LoadIconA(nullptr, IDI_ERROR), 16);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->width, 16);
    EXPECT_EQ(pixel(*hand, 8, 8), 0xFFFFFFFFu) << "the white cross of the hand";
}

}  // namespace
