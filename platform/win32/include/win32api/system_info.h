// The pointer and the system metrics (system_info.cpp). Part of the window calls (<windows.h>
// includes it).
#pragma once

#include "win32api/types.h"

BOOL GetCursorPos(LPPOINT point);
int GetSystemMetrics(int index);
