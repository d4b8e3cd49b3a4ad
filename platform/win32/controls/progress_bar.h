// The "msctls_progress32" class (progress_bar.cpp): a position within a range.
#pragma once

#include "win32api/user_windows.h"

namespace win32 {

LRESULT CALLBACK progressProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace win32
