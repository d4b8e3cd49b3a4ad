// Everything a program of ours includes to call the platform, as it would include windows.h.
#pragma once

#include "win32/entry.h"
#include "win32/errors.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/shell.h"
#include "win32/types.h"
#include "win32/window.h"
#include "win32/def_window_proc.h"
#include "win32/system_info.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/gdi.h"
#include "win32/menu.h"
#include "win32/menus/popup_menu_window.h"
#include "win32/message_box/message_box.h"
#include "win32/dialogs/dialog_box.h"
