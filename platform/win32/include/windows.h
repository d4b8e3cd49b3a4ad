// <windows.h> of the stand-in: what programs and the class libraries include to call the
// platform, so that the same sources build against the real headers for Windows. It declares
// the API alone (the headers in win32api/ beside it), nothing of the window system behind it.
// Resource scripts that include it (RC_INVOKED) get the resource constants alone.
#pragma once

#ifdef RC_INVOKED
#include "win32api/resource_constants.h"
#else
#include "win32api/entry.h"
#include "win32api/errors.h"
#include "win32api/modules.h"
#include "win32api/process.h"
#include "win32api/security.h"
#include "win32api/registry.h"
#include "win32api/shell.h"
#include "win32api/types.h"
#include "win32api/user_windows.h"
#include "win32api/def_window_proc.h"
#include "win32api/system_info.h"
#include "win32api/user_controls.h"
#include "win32api/user_dialogs.h"
#include "win32api/gdi.h"
#include "win32api/user_menus.h"
#include "win32api/popup_menus.h"
#include "win32api/message_boxes.h"
#include "win32api/dialog_boxes.h"
#include "win32api/icons.h"
#include "win32api/resources.h"
#endif
