// The "button" class (button.cpp): push buttons.
#pragma once

#include "win32api/user_windows.h"

namespace win32 {

LRESULT CALLBACK buttonProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace win32
