// TrackPopupMenu (popup_menu_window.cpp): the menu's own top-level window, open while a modal
// loop runs. Part of the menu calls (<windows.h> includes it).
#pragma once

#include "win32api/types.h"

// With TPM_RETURNCMD the chosen item's identifier (0 for none); otherwise TRUE, and the choice
// reaches the owner as WM_COMMAND.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
