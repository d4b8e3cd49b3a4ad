// The system's window classes (system_classes.cpp).
#pragma once

#include <string>

namespace win32 {

// Registers a system window class ("button", "static", or a common control's after
// InitCommonControls) the first time a window of it is made; false when there is no such class.
bool registerSystemClass(const std::string& lowerName);

}  // namespace win32
