// Screenshots of the memory desktop: a window's last frame as a PNG file, for test artifacts.
#pragma once

#include <string>

#include "host/memory/memory_display.h"

namespace host {

// False when the window was never presented or the file cannot be written.
bool saveWindowPng(const MemoryDisplay& display, WindowId window, const std::string& path);

// A path for an artifact file: in $HARNOLT_ARTIFACTS, else in "artifacts" under the working
// directory (the build directory when the tests run from it); the directory is made.
std::string artifactPath(const std::string& name);

}  // namespace host
