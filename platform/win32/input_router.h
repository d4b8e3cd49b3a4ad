// The input router turns the display's input into messages (input_router.cpp). What it keeps
// that others read: the modifier keys (host::Modifier bits) held with the last key the user
// pressed, for the dialog manager's Shift+Tab.
#pragma once

#include "host/display.h"

namespace win32 {

// Turns one input event from the display into messages.
void routeInput(const host::InputEvent& event);

unsigned keyModifiers();

}  // namespace win32
