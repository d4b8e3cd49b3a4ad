// <windows.h> of the stand-in: what programs and the class libraries include to call the
// platform, so that the same sources build against the real headers for Windows. Resource
// scripts that include it (RC_INVOKED) get the resource constants alone.
#pragma once

#ifdef RC_INVOKED
#include "../resource_constants.h"
#else
#include "win32/win32.h"
#include "win32/icons.h"
#include "win32/resources.h"
#endif
