#include "win32/icons.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "win32/errors.h"
#include "win32/resources.h"
#include "win32/session.h"
#include "win32/template_reader.h"

namespace win32 {
namespace {

constexpr DWORD ERROR_INVALID_ICON_HANDLE = 1414;

struct Icon {
    const ResourceEntry* group = nullptr;  // a program's icon group, or
    std::uint16_t systemId = 0;            // one of the IDI_ pictures
    std::map<int, host::Image> images;     // by RT_ICON id, or by size for system icons
};

struct IconState {
    std::map<std::uint32_t, Icon> icons;
    std::map<const ResourceEntry*, std::uint32_t> byGroup;
    std::map<std::uint16_t, std::uint32_t> bySystemId;
};

// --- the system's pictures ------------------------------------------------------------------

constexpr std::uint32_t Clear = 0x00000000, White = 0xFFFFFFFF, Black = 0xFF000000;

using Glyph = const char* [7];
constexpr Glyph question = {".###.", "#...#", "....#", "..##.", "..#..", ".....", "..#.."};
constexpr Glyph exclamation = {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."};
constexpr Glyph information = {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."};

// Whether (u, v) falls on the glyph drawn into the box [left, left+width] x [top, top+height].
bool onGlyph(const Glyph& g, double u, double v, double left, double top, double width, double height) {
    if (u < left || v < top || u >= left + width || v >= top + height) return false;
    int gx = int((u - left) / width * 5), gy = int((v - top) / height * 7);
    return g[gy][gx] == '#';
}

std::uint32_t systemPixel(std::uint16_t id, double u, double v) {
    double d = std::hypot(u - 0.5, v - 0.5);
    switch (id) {
        case 32513: {  // hand: a red disc with a white cross
            if (d > 0.48) return Clear;
            if (d > 0.43) return 0xFF800000;
            bool cross = d < 0.28 && (std::abs(u - v) < 0.07 || std::abs(u + v - 1) < 0.07);
            return cross ? White : 0xFFFF0000;
        }
        case 32514:  // question: a blue disc with a white question mark
        case 32516: {  // asterisk: a blue disc with a white i
            if (d > 0.48) return Clear;
            if (d > 0.43) return 0xFF000080;
            const Glyph& g = id == 32514 ? question : information;
            return onGlyph(g, u, v, 0.32, 0.2, 0.36, 0.6) ? White : 0xFF0000FF;
        }
        case 32515: {  // exclamation: a yellow triangle with a black exclamation mark
            double half = (v - 0.06) / 0.86 * 0.46;
            if (v > 0.92 || v < 0.06 || std::abs(u - 0.5) > half) return Clear;
            if (v > 0.87 || std::abs(u - 0.5) > half - 0.06) return 0xFF808000;
            return onGlyph(exclamation, u, v, 0.38, 0.34, 0.24, 0.48) ? Black : 0xFFFFFF00;
        }
        default: {  // application: a small window with a blue title bar
            if (u < 0.06 || u > 0.94 || v < 0.12 || v > 0.88) return Clear;
            if (u < 0.1 || u > 0.9 || v < 0.16 || v > 0.84) return 0xFF808080;
            return v < 0.3 ? 0xFF000080 : White;
        }
    }
}

host::Image drawSystemIcon(std::uint16_t id, int size) {
    host::Image image{size, size, std::vector<std::uint32_t>(std::size_t(size) * std::size_t(size))};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.pixels[std::size_t(y * size + x)] = systemPixel(id, (x + 0.5) / size, (y + 0.5) / size);
    return image;
}

bool isSystemIcon(LPCSTR name) {
    if (!IS_INTRESOURCE(name)) return false;
    auto id = reinterpret_cast<std::uintptr_t>(name);
    return id >= 32512 && id <= 32517;
}

HICON share(std::map<std::uint32_t, Icon>& icons, std::uint32_t& slot, Icon icon) {
    if (!slot) {
        slot = session().newHandleValue();
        icons.emplace(slot, std::move(icon));
    }
    return HICON(slot);
}

}  // namespace

std::optional<std::vector<IconGroupEntry>> parseIconGroup(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::uint16_t reserved = in.u16(), type = in.u16(), count = in.u16();
    if (in.failed() || reserved != 0 || type != 1) return std::nullopt;
    std::vector<IconGroupEntry> entries;
    for (std::uint16_t k = 0; k < count; ++k) {
        IconGroupEntry e;
        e.width = in.u8();
        e.height = in.u8();
        e.colorCount = in.u8();
        in.u8();
        e.planes = in.u16();
        e.bitCount = in.u16();
        e.bytesInRes = in.u32();
        e.id = in.u16();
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
        std::uint32_t entries = colorsUsed ? colorsUsed : 1u << bitCount;
        if (entries > 256) return std::nullopt;
        in.seek(headerSize);
        for (std::uint32_t k = 0; k < entries; ++k) {
            std::uint32_t bgrx = in.u32();
            palette.push_back(0xFF000000 | (bgrx & 0xFFFFFF));
        }
    }
    std::size_t xorStride = (std::size_t(width) * std::size_t(bitCount) + 31) / 32 * 4;
    std::size_t andStride = (std::size_t(width) + 31) / 32 * 4;
    std::size_t xorStart = bitCount <= 8 ? in.offset() : headerSize;
    std::size_t andStart = xorStart + xorStride * std::size_t(height);
    if (in.failed() || andStart + andStride * std::size_t(height) > bytes.size()) return std::nullopt;

    host::Image image{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height))};
    std::vector<bool> masked(image.pixels.size());
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes.data() + xorStart + xorStride * std::size_t(height - 1 - y);
        const std::uint8_t* mask = bytes.data() + andStart + andStride * std::size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = 0;
            std::size_t index = 0;
            switch (bitCount) {
                case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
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
        if (!(bitCount == 32 && anyAlpha)) p = masked[k] ? 0 : p | 0xFF000000;
        if (!(p >> 24)) p = 0;  // fully transparent pixels carry no colour
    }
    return image;
}

const host::Image* iconImage(HICON icon, int size) {
    auto& icons = session().state<IconState>().icons;
    auto found = icons.find(icon.value);
    if (found == icons.end()) return nullptr;
    Icon& i = found->second;
    if (i.systemId) {
        size = std::clamp(size, 8, 256);
        auto [it, fresh] = i.images.try_emplace(size);
        if (fresh) it->second = drawSystemIcon(i.systemId, size);
        return &it->second;
    }
    auto entries = parseIconGroup(i.group->bytes());
    if (!entries || entries->empty()) return nullptr;
    const IconGroupEntry* best = nullptr;
    for (const IconGroupEntry& e : *entries) {
        if (!best || std::abs(e.width - size) < std::abs(best->width - size) ||
            (std::abs(e.width - size) == std::abs(best->width - size) && e.bitCount > best->bitCount))
            best = &e;
    }
    if (auto cached = i.images.find(best->id); cached != i.images.end()) return &cached->second;
    auto bytes = resourceBytes(MAKEINTRESOURCEA(best->id), RT_ICON);
    auto image = decodeIconImage(bytes);
    if (!image) return nullptr;
    return &i.images.emplace(best->id, std::move(*image)).first->second;
}

std::vector<host::Image> iconImages(HICON icon) {
    std::vector<host::Image> images;
    auto& icons = session().state<IconState>().icons;
    auto found = icons.find(icon.value);
    if (found == icons.end()) return images;
    if (found->second.systemId) {
        for (int size : {48, 32, 16})
            if (const host::Image* image = iconImage(icon, size)) images.push_back(*image);
        return images;
    }
    auto entries = parseIconGroup(found->second.group->bytes());
    if (!entries) return images;
    for (const IconGroupEntry& e : *entries)
        if (auto image = decodeIconImage(resourceBytes(MAKEINTRESOURCEA(e.id), RT_ICON))) images.push_back(std::move(*image));
    std::stable_sort(images.begin(), images.end(), [](const host::Image& a, const host::Image& b) { return a.width > b.width; });
    return images;
}

}  // namespace win32

using namespace win32;

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    session().journal().call("LoadIconA", hInstance, resourceNameArg(lpIconName));
    auto& state = session().state<IconState>();
    if (!hInstance) {
        if (!isSystemIcon(lpIconName)) {
            session().lastError = ERROR_RESOURCE_NAME_NOT_FOUND;
            return nullptr;
        }
        auto id = std::uint16_t(reinterpret_cast<std::uintptr_t>(lpIconName));
        Icon icon;
        icon.systemId = id;
        return share(state.icons, state.bySystemId[id], std::move(icon));
    }
    if (hInstance != session().instance()) {
        session().lastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    const ResourceModule* module = session().resources();
    const ResourceEntry* group = module ? findResource(*module, lpIconName, RT_GROUP_ICON) : nullptr;
    if (!group) {
        session().lastError = ERROR_RESOURCE_NAME_NOT_FOUND;
        return nullptr;
    }
    Icon icon;
    icon.group = group;
    return share(state.icons, state.byGroup[group], std::move(icon));
}

BOOL DestroyIcon(HICON hIcon) {
    session().journal().call("DestroyIcon", hIcon);
    if (!session().state<IconState>().icons.count(hIcon.value)) {
        session().lastError = ERROR_INVALID_ICON_HANDLE;
        return FALSE;
    }
    return TRUE;
}
