// The window procedures of the system's control classes and of the dialog class, for
// system_classes.cpp to register.
#pragma once

#include "win32/window.h"

namespace win32 {

LRESULT CALLBACK buttonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK staticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK progressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK dialogClassProc(HWND, UINT, WPARAM, LPARAM);

inline constexpr const char* kDialogClass = "#32770";

// Whether InitCommonControls(Ex) made the common control classes available in this session.
bool commonControlsReady();

// Tells a dialog that the focus moved to one of its controls, so the push button with the focus
// looks like the default one (nothing when the parent is no dialog).
void dialogFocusChanged(HWND parent, HWND focus);

}  // namespace win32
