// The pointer and the system metrics (system_info.cpp). Part of the window calls (win32.h
// includes it).
#pragma once

#include "win32/types.h"

BOOL GetCursorPos(LPPOINT point);
int GetSystemMetrics(int index);
