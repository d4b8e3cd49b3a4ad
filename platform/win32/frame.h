// The non-client frame of a top-level window: which windows draw one, and where its close box is,
// so what present() draws and what the input router hits agree.
#pragma once

#include <optional>

#include "host/display.h"
#include "win32/window_manager.h"

namespace win32 {

bool hasCaption(const Window& w);
// The close box of a captioned top-level window, in screen coordinates.
std::optional<host::Rect> closeBoxOnScreen(const Window& w);
// Forgets the pixels kept for a top-level window that is going away.
void forgetFrame(HWND topLevel);

}  // namespace win32
