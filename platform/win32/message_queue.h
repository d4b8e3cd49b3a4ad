// The platform's own message calls (message_queue.cpp): the same as SendMessageA/PostMessageA,
// without a journal line.
#pragma once

#include "win32/types.h"

namespace win32 {

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
bool postMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

}  // namespace win32
