// The uninstaller's class library: what a program includes, as it would include afxwin.h.
//
// Start with win_app.h (the application object and the entry), then wnd.h (windows and their
// message maps) and dialog.h (modal dialogs with data exchange).
#pragma once

#include <windows.h>
#include <commctrl.h>
#include "mfc/cstring.h"
#include "mfc/message_map.h"
#include "mfc/wnd.h"
#include "mfc/data_exchange.h"
#include "mfc/dialog.h"
#include "mfc/progress_ctrl.h"
#include "mfc/paint_dc.h"
#include "mfc/win_app.h"
