// The dialog manager (dialog_manager.cpp): DefDlgProc, the default button, the focus and its
// tab order, and the keyboard of IsDialogMessage.
#pragma once

#include "win32api/user_windows.h"

namespace win32 {

// Moves the focus to a control of a dialog as the dialog manager does: the push button that
// gets it looks like the default one.
void focusControl(HWND dialog, HWND control);

// Tells a dialog that the focus moved to one of its controls, so the push button with the focus
// looks like the default one (nothing when the parent is no dialog).
void dialogFocusChanged(HWND parent, HWND focus);

}  // namespace win32
