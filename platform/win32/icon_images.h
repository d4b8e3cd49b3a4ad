// The pixels of an icon at a size (icons.cpp), for whatever shows it (window frames, the tray,
// message boxes).
#pragma once

#include <vector>

#include "host/display.h"
#include "win32/icon_resource.h"
#include "win32api/icons.h"

namespace win32 {

// The image of the icon's group closest to `size` (at its own size), or for a system icon its
// picture drawn at `size`. Null for a handle that is not an icon. Valid for the session.
const host::Image* iconImage(HICON icon, int size);
// Every image of the icon's group, largest first (a system icon drawn at 48, 32 and 16).
std::vector<host::Image> iconImages(HICON icon);

}  // namespace win32
