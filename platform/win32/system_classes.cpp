// The system's own window classes, registered on first use: the controls every program has, the
// dialog class, and the common controls once InitCommonControls asked for them.
#include "win32/system_classes.h"
#include "win32/controls.h"
#include "win32/common_controls.h"
#include "win32/controls/button.h"
#include "win32/controls/progress_bar.h"
#include "win32/controls/static_text.h"
#include "win32/dialogs/dialog_create.h"
#include "win32/dialog.h"
#include "win32/gdi.h"
#include "win32/windows.h"

namespace win32 {

bool registerSystemClass(const std::string& lowerName) {
    WNDPROC proc = nullptr;
    std::string name = lowerName;
    int extra = 0;
    if (lowerName == "button") proc = buttonProc;
    else if (lowerName == "static") proc = staticProc;
    else if (lowerName == kDialogClass) proc = dialogClassProc, extra = DLGWINDOWEXTRA;
    else if (lowerName == PROGRESS_CLASSA && commonControlsReady()) proc = progressProc;
    if (!proc) return false;
    // COLOR_BTNFACE + 1: the button face, as a class background names a system colour.
    windowTable().addClass(lowerName, WindowClass{name, 0, proc, {}, {}, HBRUSH(COLOR_BTNFACE + 1), extra});
    return true;
}

}  // namespace win32
