// The icon resources as stored: an RT_GROUP_ICON directory and its RT_ICON images. Pure reading
// of bytes: icons.h finds them in the session.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/display.h"

namespace win32 {

// One GRPICONDIRENTRY of an RT_GROUP_ICON resource.
struct IconGroupEntry {
    int width = 0;   // 256 where the entry says 0
    int height = 0;
    int colorCount = 0;
    int planes = 0;
    int bitCount = 0;
    std::uint32_t bytesInRes = 0;
    std::uint16_t id = 0;  // the RT_ICON resource holding the image
};

std::optional<std::vector<IconGroupEntry>> parseIconGroup(std::span<const std::uint8_t> bytes);

// An RT_ICON image (BITMAPINFOHEADER with doubled height, palette, XOR bits, AND mask; 1, 4, 8,
// 24 or 32 bits per pixel) as ARGB, the mask giving transparency. Nothing when malformed.
std::optional<host::Image> decodeIconImage(std::span<const std::uint8_t> bytes);

// The images of an .ico file, in its order: an ICONDIR as above, but 16-byte entries that give
// each image's size and offset in the file. Nothing when the directory or any image is malformed.
std::optional<std::vector<host::Image>> decodeIconFile(std::span<const std::uint8_t> file);

}  // namespace win32
