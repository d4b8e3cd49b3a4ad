/*
 * Writes a window's last presented frame to a PNG file and works out where test artifacts go.
 */
#include "host/memory/screenshot.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "png/png_file.h"

namespace host {

bool saveWindowPng(const MemoryDisplay& display, WindowId window, const std::string& path) {
    const MemoryDisplay::WindowView* view = display.window(window);
    if (!view || !view->presented || view->frame.image.pixels.empty()) return false;
    return png::savePng(view->frame.image, path);
}

std::string artifactPath(const std::string& name) {
    const char* env = std::getenv("HARNOLT_ARTIFACTS");
    // A variable that is set but empty counts as unset.
    std::filesystem::path dir = env && *env ? std::filesystem::path(env) : std::filesystem::current_path() / "artifacts";
    // Failing to make the directory does not throw here; the path is returned all the same.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return (dir / name).string();
}

}  // namespace host
