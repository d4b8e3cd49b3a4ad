// Pixels as PNG files, for test artifacts and for looking at what a program showed. A leaf: it
// knows the image type of geometry/ and libpng, nothing of the platform above.
#pragma once

#include <optional>
#include <string>

#include "geometry/geometry.h"

namespace png {

// Writes the image as 8-bit RGBA; on failure returns false and, when error is given, says why.
bool savePng(const geometry::Image& image, const std::string& path, std::string* error = nullptr);

// Reads any PNG into 0xAARRGGBB pixels; nothing when the file is missing or not a PNG.
std::optional<geometry::Image> loadPng(const std::string& path);

}  // namespace png
