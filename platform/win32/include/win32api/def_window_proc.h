// Default handling of window messages (def_window_proc.cpp): what a window procedure passes on.
// Part of the window calls (<windows.h> includes it).
#pragma once

#include "win32api/types.h"

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(LRESULT (*proc)(HWND, UINT, WPARAM, LPARAM), HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam);
