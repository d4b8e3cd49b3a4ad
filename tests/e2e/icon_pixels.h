// The launcher's icon as a tray host must show it: the images of its icon file as the platform
// decodes them, and where a screen shows one of them, every opaque pixel exactly.
#pragma once

#include <optional>
#include <vector>

#include "host/geometry.h"

namespace e2e {

std::vector<host::Image> iconFileImages();

// The top-left corner where every opaque pixel of the icon (ARGB) equals the screen's (RGB), or
// differs by at most `tolerance` in each channel (a host that draws it through a colour
// effect), looked for within the screen's top rows.
std::optional<host::Point> findIcon(const host::Image& screen, const host::Image& icon, int rows, int tolerance = 0);

}  // namespace e2e
