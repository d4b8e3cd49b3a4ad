// The system's own window classes, registered on first use.
#include "win32/window_manager.h"

namespace win32 {

bool registerSystemClass(const std::string&) { return false; }

}  // namespace win32
