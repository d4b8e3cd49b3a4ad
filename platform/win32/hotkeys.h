// Global hot keys (hotkeys.cpp): RegisterHotKey grabs the key on the display, and the input
// router hands each press back here to become WM_HOTKEY.
#pragma once

#include "win32/window.h"

namespace win32 {

// A press of a grabbed key on the display: posts WM_HOTKEY to the window that registered it.
void deliverHotKey(HWND window, UINT modifiers, UINT vk);

}  // namespace win32
