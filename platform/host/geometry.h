// The plain values of geometry/geometry.h under the names the display interface and everything
// above it use.
#pragma once

#include "geometry/geometry.h"

namespace host {

using geometry::Image;
using geometry::Point;
using geometry::Rect;

}  // namespace host
