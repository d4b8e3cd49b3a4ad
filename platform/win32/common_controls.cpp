// InitCommonControls(Ex): makes the common control classes (here the progress bar) known.
#include "win32api/user_controls.h"
#include "win32/session.h"
#include "win32/system_classes.h"

using namespace win32;

void InitCommonControls() {
    session().journal().call("InitCommonControls");
    registerCommonControlClasses();
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    session().journal().call("InitCommonControlsEx",
                             init ? Raw{"{" + std::to_string(init->dwSize) + ", " + journalArg(Hex{init->dwICC}) + "}"}
                                  : Raw{"NULL"});
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    if (init->dwICC & ICC_PROGRESS_CLASS) registerCommonControlClasses();
    return TRUE;
}
