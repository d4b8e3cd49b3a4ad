// The system's own window classes: the controls every program has, the dialog class, and the
// common controls once InitCommonControls asked for them. They live in the session's class table
// like a program's, without an atom.
#include "win32/system_classes.h"
#include "win32api/user_controls.h"
#include "win32/controls/button.h"
#include "win32/controls/progress_bar.h"
#include "win32/controls/static_text.h"
#include "win32/dialogs/dialog_create.h"
#include "win32api/user_dialogs.h"
#include "win32api/gdi.h"
#include "win32/window_calls.h"

namespace win32 {
namespace {

void addSystemClass(const std::string& lowerName, WNDPROC proc, int extra = 0) {
    // COLOR_BTNFACE + 1: the button face, as a class background names a system colour.
    windowTable().addClass(lowerName, WindowClass{lowerName, 0, proc, {}, {}, HBRUSH(COLOR_BTNFACE + 1), extra});
}

}  // namespace

void registerSystemClasses() {
    addSystemClass("button", buttonProc);
    addSystemClass("static", staticProc);
    addSystemClass(kDialogClass, dialogClassProc, DLGWINDOWEXTRA);
}

void registerCommonControlClasses() { addSystemClass(PROGRESS_CLASSA, progressProc); }

}  // namespace win32
