// The hot keys' side that the platform itself calls: a press the display reports.
#pragma once

#include "host/display.h"

namespace win32 {
// Posts WM_HOTKEY for a press of a key this program registered; the display hands back the key
// as it was grabbed, window and identifier included.
void deliverHotKey(const host::HotKey& key);
}
