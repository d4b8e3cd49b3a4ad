#include <gtest/gtest.h>

#include <set>

#include "win32/icon_images.h"
#include "win32/resource_module.h"

namespace {

std::span<const std::uint8_t> resource(LPCSTR name, LPCSTR type) {
    const win32::ResourceEntry* entry = win32::findResource(harnoltResources(), name, type);
    return entry ? entry->bytes() : std::span<const std::uint8_t>{};
}

// The launcher's icon, MAINICON, as the built resources hold it: one image, 32 by 32 in 16
// colours (the tray and the small icon are drawn from it).
TEST(LauncherResources, MainIconIsOneThirtyTwoPixelImageOfSixteenColours) {
    auto group = win32::parseIconGroup(resource("MAINICON", RT_GROUP_ICON));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->size(), 1u);
    const auto& entry = (*group)[0];
    EXPECT_EQ(entry.width, 32);
    EXPECT_EQ(entry.height, 32);
    EXPECT_EQ(entry.colorCount, 16);
    EXPECT_EQ(entry.bitCount, 4);
    auto image = win32::decodeIconImage(resource(MAKEINTRESOURCEA(entry.id), RT_ICON));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->height, 32);
    std::set<std::uint32_t> colours(image->pixels.begin(), image->pixels.end());
    EXPECT_GT(colours.size(), 2u) << "a drawn picture, not a blank";
    EXPECT_LE(colours.size(), 17u) << "16 colours and the transparent pixels";
}

}  // namespace
