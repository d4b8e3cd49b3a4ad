// What the dialog manager keeps for each dialog window beside its DWLP_* slots: one DialogData,
// held by the dialog window itself from its creation to its WM_NCDESTROY. The table hands the
// data of a dialog being made to its window.
#pragma once

#include <optional>

#include "win32api/user_dialogs.h"
#include "win32/window_calls.h"

namespace win32 {

struct DialogData : WindowPart {
    int baseX = 6;   // pixels per 4 horizontal dialog units
    int baseY = 13;  // pixels per 8 vertical dialog units
    int defaultId = 0;  // the template's default button, or the one DM_SETDEFID set
    bool ended = false;
    INT_PTR result = 0;
};

class DialogTable {
public:
    // The data of a dialog window, or null when the window is no dialog or is gone.
    DialogData* find(HWND dialog);

    // A dialog's data is made from its template before its window exists; while a Creating
    // lives, the next window of the dialog class takes it at its WM_NCCREATE, so the dialog
    // procedure has it from the first message.
    class Creating {
    public:
        Creating(DialogTable& table, const DialogData& data);
        ~Creating();
        Creating(const Creating&) = delete;
        Creating& operator=(const Creating&) = delete;

    private:
        DialogTable& table_;
        std::optional<DialogData> outer_;  // a dialog being made around this one
    };

    // A window of the dialog class at WM_NCCREATE: the data being created, or a plain dialog's.
    void windowCreated(HWND dialog);
    // A dialog of a class of the program's, which took no data at WM_NCCREATE.
    void adopt(HWND dialog, const DialogData& data);
    // The dialog window's WM_NCDESTROY.
    void windowDestroyed(HWND dialog);

private:
    std::optional<DialogData> creating_;
};

DialogTable& dialogTable();

// The dialog data of a window, or null when it is no dialog.
inline DialogData* dialogOf(HWND dialog) { return dialogTable().find(dialog); }

}  // namespace win32
