// Device contexts: what a HDC stands for inside the platform.
#pragma once

#include "win32/paint/canvas.h"
#include "win32/paint/text.h"
#include "win32/types.h"

namespace win32 {

struct DeviceContext {
    paint::Canvas* canvas = nullptr;  // origin at the window's client area, clipped to it
    HWND window;
    COLORREF textColor = 0;
};

// The device context behind a handle, or null.
DeviceContext* deviceContext(HDC dc);
// The fonts of this session.
paint::FontCache& fontCache();

}  // namespace win32
