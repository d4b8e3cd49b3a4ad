// The "msctls_progress32" class (progress_bar.cpp): a position within a range.
#pragma once

#include "win32/window.h"

namespace win32 {

LRESULT CALLBACK progressProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace win32
