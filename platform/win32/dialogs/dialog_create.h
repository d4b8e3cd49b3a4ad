// Dialogs from templates (dialog_create.cpp): the dialog class, and a dialog window with its
// controls made from a template (DLGTEMPLATE or DLGTEMPLATEEX).
#pragma once

#include <cstdint>
#include <span>

#include "win32api/user_dialogs.h"

namespace win32 {

inline constexpr const char* kDialogClass = "#32770";
LRESULT CALLBACK dialogClassProc(HWND, UINT, WPARAM, LPARAM);

// Makes a dialog from a template: window, controls, WM_SETFONT, WM_INITDIALOG, shown when the
// template says WS_VISIBLE. Null when the template is bad or a control cannot be made.
HWND createDialog(std::span<const std::uint8_t> dialogTemplate, HWND parent, DLGPROC proc, LPARAM initParam);
// Shows a dialog, activating it first.
void showDialog(HWND dialog);

// The bytes of a template passed by pointer alone: its parser reads only as far as it needs.
std::span<const std::uint8_t> templateBytes(const void* dialogTemplate);
// The bytes of the program's RT_DIALOG resource of this name; empty, with
// ERROR_RESOURCE_NAME_NOT_FOUND, when it has none.
std::span<const std::uint8_t> dialogResource(LPCSTR templateName);

}  // namespace win32
