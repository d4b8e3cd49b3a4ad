// Showing a top-level window's pixels on the display.
#include "win32/session.h"
#include "win32/window_manager.h"

namespace win32 {
namespace {

// Paints parents before their children; a hidden window ends the walk for its whole subtree.
void paintTree(HWND handle) {
    Window* w = windowManager().find(handle);
    if (!w || !(w->style & WS_VISIBLE)) return;
    if (w->needsPaint) sendMessage(handle, WM_PAINT);
    // The handler may have destroyed the window, so the old pointer is not reused.
    if ((w = windowManager().find(handle)) == nullptr) return;
    w->needsPaint = false;
    // A copy, since painting a child may change the list.
    for (auto child : std::vector<HWND>(w->children)) paintTree(child);
}

}  // namespace

void presentTopLevel(HWND topLevel) {
    paintTree(topLevel);
    if (windowManager().find(topLevel)) session().display().present(topLevel.value, host::Frame{});
}

}  // namespace win32
