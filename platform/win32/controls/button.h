// The "button" class (button.cpp): push buttons.
#pragma once

#include "win32/window.h"

namespace win32 {

LRESULT CALLBACK buttonProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace win32
