#include "win32/icon_images.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "win32api/errors.h"
#include "win32/icon_table.h"
#include "win32/resource_module.h"
#include "win32/session.h"

namespace win32 {
namespace {

constexpr DWORD ERROR_INVALID_ICON_HANDLE = 1414;

// --- the system's pictures ------------------------------------------------------------------

constexpr std::uint32_t Clear = 0x00000000, White = 0xFFFFFFFF, Black = 0xFF000000;

using Glyph = const char* [7];
// Five columns by seven rows; onGlyph scales by these numbers.
constexpr Glyph question = {".###.", "#...#", "....#", "..##.", "..#..", ".....", "..#.."};
constexpr Glyph exclamation = {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."};
constexpr Glyph information = {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."};

// Whether (u, v) falls on the glyph drawn into the box [left, left+width] x [top, top+height].
bool onGlyph(const Glyph& g, double u, double v, double left, double top, double width, double height) {
    // The right and bottom edges are excluded, since they would give column 5 or row 7, past the
    // glyph. For a box at 0.32 of width 0.36, u = 0.5 gives 2.5 and so column 2, the middle one.
    if (u < left || v < top || u >= left + width || v >= top + height) return false;
    int gx = int((u - left) / width * 5), gy = int((v - top) / height * 7);
    return g[gy][gx] == '#';
}

// Takes the point as fractions of the picture, v growing downwards, so one description serves each
// size. The shapes are tested from the outside in: clear, then rim, then inside.
std::uint32_t systemPixel(std::uint16_t id, double u, double v) {
    double d = std::hypot(u - 0.5, v - 0.5);
    switch (id) {
        case 32513: {  // hand: a red disc with a white cross
            if (d > 0.48) return Clear;
            if (d > 0.43) return 0xFF800000;
            // The arms follow the diagonals u = v and u + v = 1, cut off at 0.28 from the centre.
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
            // Half the triangle's width at this height, from 0 at the tip (v = 0.06) to 0.46 at
            // the base (v = 0.92). At v = 0.49 it is 0.23, so the triangle spans 0.27 to 0.73.
            double half = (v - 0.06) / 0.86 * 0.46;
            if (v > 0.92 || v < 0.06 || std::abs(u - 0.5) > half) return Clear;
            if (v > 0.87 || std::abs(u - 0.5) > half - 0.06) return 0xFF808000;
            return onGlyph(exclamation, u, v, 0.38, 0.34, 0.24, 0.48) ? Black : 0xFFFFFF00;
        }
        // Both 32512 and 32517 end up here.
        default: {  // application: a small window with a blue title bar
            if (u < 0.06 || u > 0.94 || v < 0.12 || v > 0.88) return Clear;
            if (u < 0.1 || u > 0.9 || v < 0.16 || v > 0.84) return 0xFF808080;
            return v < 0.3 ? 0xFF000080 : White;
        }
    }
}

// Samples each pixel at its centre, which keeps the picture symmetric: at size 32 the outer
// columns fall at 0.015625 and 0.984375.
host::Image drawSystemIcon(std::uint16_t id, int size) {
    host::Image image{size, size, std::vector<std::uint32_t>(std::size_t(size) * std::size_t(size))};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.pixels[std::size_t(y * size + x)] = systemPixel(id, (x + 0.5) / size, (y + 0.5) / size);
    return image;
}

bool isSystemIcon(LPCSTR name) {
    // The name may be a pointer to text, so it is taken as a number only after this test.
    if (!IS_INTRESOURCE(name)) return false;
    auto id = reinterpret_cast<std::uintptr_t>(name);
    return id >= 32512 && id <= 32517;
}

// The slot refers into one of the reverse tables, where operator[] has just put 0 for a new key.
// If it already holds a handle, the icon passed in is dropped.
HICON share(std::map<std::uint32_t, Icon>& icons, std::uint32_t& slot, Icon icon) {
    if (!slot) {
        slot = session().newHandleValue();
        icons.emplace(slot, std::move(icon));
    }
    return HICON(slot);
}

}  // namespace

namespace {

// The RT_ICON image of a program's icon, decoded once for the session.
const host::Image* decodedImage(Icon& icon, std::uint16_t id) {
    if (auto cached = icon.images.find(id); cached != icon.images.end()) return &cached->second;
    auto image = decodeIconImage(resourceBytes(MAKEINTRESOURCEA(id), RT_ICON));
    // A failure is not remembered, so the next request decodes again.
    if (!image) return nullptr;
    return &icon.images.emplace(id, std::move(*image)).first->second;
}

}  // namespace

const host::Image* iconImage(HICON icon, int size) {
    auto& icons = session().icons().icons;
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
    return decodedImage(i, best->id);
}

std::vector<host::Image> iconImages(HICON icon) {
    std::vector<host::Image> images;
    auto& icons = session().icons().icons;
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
        if (const host::Image* image = decodedImage(found->second, e.id)) images.push_back(*image);
    std::stable_sort(images.begin(), images.end(), [](const host::Image& a, const host::Image& b) { return a.width > b.width; });
    return images;
}

}  // namespace win32

using namespace win32;

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    session().journal().call("LoadIconA", hInstance, resourceNameArg(lpIconName));
    auto& state = session().icons();
    if (!hInstance) {
        if (!isSystemIcon(lpIconName)) {
            session().setLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        auto id = std::uint16_t(reinterpret_cast<std::uintptr_t>(lpIconName));
        Icon icon;
        icon.systemId = id;
        return share(state.icons, state.bySystemId[id], std::move(icon));
    }
    if (hInstance != session().instance()) {
        session().setLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const ResourceModule* module = session().resources();
    const ResourceEntry* group = module ? findResource(*module, lpIconName, RT_GROUP_ICON) : nullptr;
    if (!group) {
        session().setLastError(missingResourceError(RT_GROUP_ICON));
        return nullptr;
    }
    Icon icon;
    icon.group = group;
    return share(state.icons, state.byGroup[group], std::move(icon));
}

BOOL DestroyIcon(HICON hIcon) {
    session().journal().call("DestroyIcon", hIcon);
    if (!session().icons().icons.count(hIcon.value)) {
        session().setLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    return TRUE;
}
