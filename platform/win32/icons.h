// Icons: LoadIconA from the program's icon groups or the system's own set, and the pixels of an
// icon at a size, for whatever shows it (window frames, the tray, message boxes).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/display.h"
#include "win32/types.h"

inline LPSTR const IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline LPSTR const IDI_HAND = MAKEINTRESOURCEA(32513);
inline LPSTR const IDI_QUESTION = MAKEINTRESOURCEA(32514);
inline LPSTR const IDI_EXCLAMATION = MAKEINTRESOURCEA(32515);
inline LPSTR const IDI_ASTERISK = MAKEINTRESOURCEA(32516);
inline LPSTR const IDI_WINLOGO = MAKEINTRESOURCEA(32517);
inline LPSTR const IDI_ERROR = IDI_HAND;
inline LPSTR const IDI_WARNING = IDI_EXCLAMATION;
inline LPSTR const IDI_INFORMATION = IDI_ASTERISK;

// hInstance is the session's instance for the program's icon groups (by name, "#id" or
// MAKEINTRESOURCEA(id)), or null for the system icons above. Icons so loaded are shared: the
// same name gives the same handle for the whole session.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
// Shared icons stay; this only checks the handle.
BOOL DestroyIcon(HICON hIcon);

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

// The image of the icon's group closest to `size` (at its own size), or for a system icon its
// picture drawn at `size`. Null for a handle that is not an icon. Valid for the session.
const host::Image* iconImage(HICON icon, int size);
// Every image of the icon's group, largest first (a system icon drawn at 48, 32 and 16).
std::vector<host::Image> iconImages(HICON icon);

}  // namespace win32
