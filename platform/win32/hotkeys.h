// Global hot keys (hotkeys.cpp): RegisterHotKey grabs the key on the display, and the input
// router hands each press back here to become WM_HOTKEY.
#pragma once

#include "host/display.h"

namespace win32 {
// Posts WM_HOTKEY for a press of a key this program registered; the display hands back the key
// as it was grabbed, window and identifier included.
void deliverHotKey(const host::HotKey& key);
}
