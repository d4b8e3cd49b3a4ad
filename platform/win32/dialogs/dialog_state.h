// What the dialog manager keeps for each dialog window beside its DWLP_* slots.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "win32/dialog.h"
#include "win32/window_manager.h"

namespace win32 {

struct DialogData {
    int baseX = 6;   // pixels per 4 horizontal dialog units
    int baseY = 13;  // pixels per 8 vertical dialog units
    int defaultId = 0;  // the template's default button, or the one DM_SETDEFID set
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
};

struct Dialogs {
    std::map<std::uint32_t, DialogData> data;
};

// The dialog data of a window, or null when it is no dialog.
DialogData* dialogOf(HWND dialog);

// Makes a dialog from a DLGTEMPLATEEX: window, controls, WM_SETFONT, WM_INITDIALOG, shown when
// the template says WS_VISIBLE. Null when the template is bad or a control cannot be made.
HWND createDialog(std::span<const std::uint8_t> dialogTemplate, HWND parent, DLGPROC proc, LPARAM initParam,
                  bool modal);

// The bytes of a template passed by pointer alone: its parser reads only as far as it needs.
std::span<const std::uint8_t> templateBytes(const void* dialogTemplate);
// The bytes of the program's RT_DIALOG resource of this name; empty, with
// ERROR_RESOURCE_NAME_NOT_FOUND, when it has none.
std::span<const std::uint8_t> dialogResource(LPCSTR templateName);

// Moves the focus to a control of a dialog as the dialog manager does: the push button that
// gets it looks like the default one.
void focusControl(HWND dialog, HWND control);

}  // namespace win32
