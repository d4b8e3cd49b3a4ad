// The platform's own message and timer calls (message_queue.cpp): the same as SendMessageA,
// PostMessageA, SetTimer and KillTimer, without a journal line.
#pragma once

#include "win32/types.h"
#include "win32/window.h"

namespace win32 {

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
bool postMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
UINT_PTR setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
bool killTimer(HWND window, UINT_PTR id);

}  // namespace win32
