// The tray's side that the platform itself calls: what the display reports about the icons.
#pragma once

#include "win32/types.h"

namespace win32 {
// Called for mouse activity the display reports over one of this program's icons.
void deliverTrayMouse(HWND window, UINT id, UINT mouseMessage);
}
