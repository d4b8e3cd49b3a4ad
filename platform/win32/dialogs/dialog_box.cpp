// Modal dialogs: DialogBox* disables the owner and runs a loop of its own until EndDialog, which
// keeps every window's messages and timers going; a WM_QUIT taken there ends it and is posted
// again for the program's own loop.
#include "win32api/dialog_boxes.h"

#include "win32/dialogs/dialog_create.h"
#include "win32/dialogs/dialog_table.h"
#include "win32/modal_loop.h"
#include "win32/session.h"

namespace win32 {
namespace {

INT_PTR runModal(std::span<const std::uint8_t> bytes, HWND parent, DLGPROC proc, LPARAM initParam) {
    HWND owner = parent ? topLevelOf(parent) : HWND{};
    HWND dialog = createDialog(bytes, parent, proc, initParam);
    if (!dialog) return -1;
    DisabledOwner disabled(owner);
    DialogData* d = dialogOf(dialog);
    if (d && !d->ended && !IsWindowVisible(dialog)) showDialog(dialog);
    runModalLoop([dialog] {
        DialogData* open = dialogOf(dialog);
        return !open || open->ended;
    }, [dialog](MSG& msg) { return IsDialogMessageA(dialog, &msg) != FALSE; });
    INT_PTR result = 0;
    if ((d = dialogOf(dialog)) != nullptr && d->ended) result = d->result;
    disabled.enable();  // before the dialog goes, so that the owner can take the activation
    if (windowTable().find(dialog)) destroyWindow(dialog);
    if (owner && windowTable().find(owner)) windowTable().setActive(owner);
    return result;
}

}  // namespace
}  // namespace win32

using namespace win32;

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM initParam) {
    session().journal().call("DialogBoxIndirectParamA", instance, static_cast<const void*>(dialogTemplate), parent,
                             reinterpret_cast<const void*>(proc), initParam);
    if (!dialogTemplate) return -1;
    return runModal(templateBytes(dialogTemplate), parent, proc, initParam);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
    session().journal().call("DialogBoxParamA", instance,
                             resourceNameArg(templateName), parent, reinterpret_cast<const void*>(proc), initParam);
    auto bytes = dialogResource(templateName);
    if (bytes.empty()) return -1;
    return runModal(bytes, parent, proc, initParam);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    session().journal().call("EndDialog", dialog, result);
    DialogData* d = dialogOf(dialog);
    if (!d) return FALSE;
    d->ended = true;
    d->result = result;
    // A modal dialog goes when its loop sees this; a modeless one only hides.
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}
