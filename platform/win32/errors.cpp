#include "win32api/errors.h"

#include "win32/session.h"

// Not journalled: the platform sets the error inside its own calls, and reading it back says
// nothing about what a program asked of the machine.
DWORD GetLastError() { return win32::session().lastError(); }
void SetLastError(DWORD code) { win32::session().setLastError(code); }
