// The modifier keys (host::Modifier bits) held with the last key the user pressed, for the
// dialog manager's Shift+Tab.
#pragma once

namespace win32 {

unsigned keyModifiers();

}  // namespace win32
