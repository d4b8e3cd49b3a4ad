// What the controls share: painting through the platform's own BeginPaint, and their label.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/display.h"
#include "win32/device_context.h"
#include "win32/window_calls.h"

namespace win32 {

// Paints a control's whole client area in its own coordinates, then validates it.
inline void paintControl(HWND handle, const std::function<void(paint::Canvas&, const host::Rect&)>& draw) {
    Window* w = windowTable().find(handle);
    if (!w) return;
    host::Rect client = clientRect(*w);
    PAINTSTRUCT ps;
    HDC dc = beginPaint(handle, &ps);
    if (paint::Canvas* canvas = canvasOf(dc)) draw(*canvas, client);
    endPaint(handle, dc);
}

// Appends the control's label (screen coordinates) to a WM_QUERYLABELS list.
inline void addLabel(HWND handle, LPARAM list, const std::string& role, int value = 0) {
    Window* w = windowTable().find(handle);
    if (!w || !list) return;
    host::Point o = clientOriginOnScreen(*w);
    host::Rect c = clientRect(*w);
    FrameInsets f = frameInsets(w->style, w->exStyle);
    host::Rect screen{o.x - f.left, o.y - f.top, o.x + c.width() + f.right, o.y + c.height() + f.bottom};
    auto* labels = reinterpret_cast<std::vector<host::Label>*>(list);
    labels->push_back({role, w->text, screen, !(w->style & WS_DISABLED), windowTable().focus() == handle, value});
}

}  // namespace win32
