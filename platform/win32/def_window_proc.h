// Default handling of window messages (def_window_proc.cpp): what a window procedure passes on.
// Part of the window calls (win32.h includes it).
#pragma once

#include "win32/types.h"

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(LRESULT (*proc)(HWND, UINT, WPARAM, LPARAM), HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam);
