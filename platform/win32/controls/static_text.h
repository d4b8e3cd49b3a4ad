// The "static" class (static_text.cpp): text on the dialog face.
#pragma once

#include "win32api/user_windows.h"

namespace win32 {

LRESULT CALLBACK staticProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace win32
