// For resource scripts that include <windows.h>: their constants are the platform's resource
// constants. Only harnolt_resources() puts this folder on the include path; code includes
// win32/win32.h.
#pragma once

#include "../resource_constants.h"
