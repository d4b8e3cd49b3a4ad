// What the dialog manager keeps for each dialog window beside its DWLP_* slots.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "win32/dialog.h"
#include "win32/windows.h"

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

}  // namespace win32
