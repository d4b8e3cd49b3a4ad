// The loop's side of the queue (message_loop.cpp): GetMessageA and PeekMessageA take the next
// message the way Windows makes them, and wait on the display when there is none.
#pragma once

#include "win32api/user_windows.h"

namespace win32 {

// The next message for a filter as GetMessageA (wait) and PeekMessageA (no wait) see it; false
// when there is none and `wait` is not set.
bool nextMessage(MSG& out, HWND filter, UINT min, UINT max, bool remove, bool wait);

}  // namespace win32
