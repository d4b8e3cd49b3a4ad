// The input router turns the display's input into messages (input_router.cpp). What it keeps
// that others read: the modifier keys (host::Modifier bits) held with the last key the user
// pressed, for the dialog manager's Shift+Tab.
#pragma once

#include "host/display.h"
#include "win32api/types.h"

namespace win32 {

// What the router keeps between events, the session's.
struct InputRouting {
    unsigned modifiers = 0;
    bool closeBoxHeld = false;  // the release of a press on a close box is no mouse message
    HWND moving{};              // a window the program drags by its caption, until the release
    host::Point grip{};         // the pointer's place inside that window
};

// Turns one input event from the display into messages.
void routeInput(const host::InputEvent& event);

unsigned keyModifiers();

}  // namespace win32
