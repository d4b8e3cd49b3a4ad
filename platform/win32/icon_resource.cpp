/*
 * Turns stored icon bytes into entry lists and ARGB pictures, or gives nothing when the bytes do
 * not add up. The functions share no state: each starts its own reader at the front of the span it
 * is given. parseIconGroup yields only identifiers, so its caller must find the images.
 * decodeIconFile cuts each image out by offset and size and hands it to decodeIconImage. There the
 * sizes are checked first, because the pixel loop then indexes the bytes directly.
 */
#include "win32/icon_resource.h"

#include "win32/template_reader.h"

namespace win32 {

std::optional<std::vector<IconGroupEntry>> parseIconGroup(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    // The declarators are evaluated left to right, so the three reads follow the order of the
    // stored fields.
    std::uint16_t reserved = in.u16(), type = in.u16(), count = in.u16();
    // Each entry takes 14 bytes: a count the bytes cannot hold is refused before room is made.
    if (in.failed() || reserved != 0 || type != 1 || std::size_t(count) * 14 > in.size() - in.offset())
        return std::nullopt;
    std::vector<IconGroupEntry> entries;
    entries.reserve(count);
    for (std::uint16_t k = 0; k < count; ++k) {
        IconGroupEntry e;
        e.width = in.u8();
        e.height = in.u8();
        e.colorCount = in.u8();
        // The reserved byte must still be read, or the fields after it would shift by one.
        in.u8();
        e.planes = in.u16();
        e.bitCount = in.u16();
        e.bytesInRes = in.u32();
        e.id = in.u16();
        // A byte cannot hold 256, so 0 stands for it.
        if (e.width == 0) e.width = 256;
        if (e.height == 0) e.height = 256;
        entries.push_back(e);
    }
    if (in.failed()) return std::nullopt;
    return entries;
}

std::optional<host::Image> decodeIconImage(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::uint32_t headerSize = in.u32();
    auto width = std::int32_t(in.u32());
    auto doubledHeight = std::int32_t(in.u32());
    in.u16();  // planes
    int bitCount = in.u16();
    std::uint32_t compression = in.u32();
    // Skips from offset 20 over three fields not needed here, to the colour count at 32.
    in.seek(32);
    std::uint32_t colorsUsed = in.u32();
    bool knownDepth = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
    // The height counts the XOR bits and the mask; top-down icons do not exist.
    if (in.failed() || headerSize < 40 || compression != 0 || !knownDepth || width < 1 || width > 256 ||
        doubledHeight < 2 || doubledHeight > 512 || doubledHeight % 2)
        return std::nullopt;
    int height = doubledHeight / 2;

    std::vector<std::uint32_t> palette;
    if (bitCount <= 8) {
        // A count of 0 means the full palette, 16 colours at 4 bits.
        std::uint32_t entries = colorsUsed ? colorsUsed : 1u << bitCount;
        if (entries > 256) return std::nullopt;
        // The palette follows the header's stated size, which may exceed 40.
        in.seek(headerSize);
        for (std::uint32_t k = 0; k < entries; ++k) {
            std::uint32_t bgrx = in.u32();
            palette.push_back(0xFF000000 | (bgrx & 0xFFFFFF));
        }
    }
    // Rows are padded to 4 bytes. At 32x32 and 4 bits a row takes 16 bytes and a mask row 4, so
    // header, palette, pixels and mask come to 40 + 64 + 512 + 128 = 744.
    std::size_t xorStride = (std::size_t(width) * std::size_t(bitCount) + 31) / 32 * 4;
    std::size_t andStride = (std::size_t(width) + 31) / 32 * 4;
    std::size_t xorStart = bitCount <= 8 ? in.offset() : headerSize;
    std::size_t andStart = xorStart + xorStride * std::size_t(height);
    // The raw row and mask reads below rest on this check; bytes after the mask are allowed.
    if (in.failed() || andStart + andStride * std::size_t(height) > bytes.size()) return std::nullopt;

    host::Image image{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height))};
    std::vector<bool> masked(image.pixels.size());
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom first, so y = 0 takes the last one.
        const std::uint8_t* row = bytes.data() + xorStart + xorStride * std::size_t(height - 1 - y);
        const std::uint8_t* mask = bytes.data() + andStart + andStride * std::size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = 0;
            std::size_t index = 0;
            switch (bitCount) {
                case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
                // The left pixel is the high half: 0x12 gives index 1, then 2.
                case 4: index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
                case 8: index = row[x]; break;
                case 24: argb = 0xFF000000 | row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16); break;
                default: {
                    const std::uint8_t* p = row + 4 * x;
                    argb = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
                    anyAlpha = anyAlpha || p[3] != 0;
                }
            }
            if (bitCount <= 8) {
                // A palette may be shorter than the depth can address.
                if (index >= palette.size()) return std::nullopt;
                argb = palette[index];
            }
            std::size_t at = std::size_t(y * width + x);
            image.pixels[at] = argb;
            masked[at] = (mask[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    // A 32-bit image with alpha carries its own transparency; for the others the mask does.
    for (std::size_t k = 0; k < image.pixels.size(); ++k) {
        std::uint32_t& p = image.pixels[k];
        // A 32-bit image with no alpha at all would otherwise vanish, so it is made opaque and
        // masked like the rest.
        if (!(bitCount == 32 && anyAlpha)) p = masked[k] ? 0 : p | 0xFF000000;
        if (!(p >> 24)) p = 0;  // fully transparent pixels carry no colour
    }
    return image;
}

std::optional<std::vector<host::Image>> decodeIconFile(std::span<const std::uint8_t> file) {
    ByteReader in(file);
    std::uint16_t reserved = in.u16(), type = in.u16(), count = in.u16();
    if (in.failed() || reserved != 0 || type != 1 || std::size_t(count) * 16 > in.size() - in.offset())
        return std::nullopt;
    std::vector<host::Image> images;
    for (std::uint16_t k = 0; k < count; ++k) {
        in.seek(in.offset() + 8);  // width, height, colours, reserved, planes, bits: the image says
        const std::uint32_t size = in.u32(), offset = in.u32();
        // The offset is tested first so that the subtraction cannot wrap.
        if (in.failed() || offset > file.size() || size > file.size() - offset) return std::nullopt;
        std::optional<host::Image> image = decodeIconImage(file.subspan(offset, size));
        // One bad image refuses the whole file.
        if (!image) return std::nullopt;
        images.push_back(std::move(*image));
    }
    return images;
}

}  // namespace win32
