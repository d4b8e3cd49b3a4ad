// The dialog manager: DefDlgProc (the dialog procedure first, then the dialog's defaults), the
// default button, the focus and its tab order, and the keyboard of IsDialogMessage.
//
// Dialogs, where to start: dialog_create.cpp turns a DLGTEMPLATEEX into a window and its
// controls (dialog units from the template's font) and sends WM_INITDIALOG; dialog_box.cpp runs
// the modal loop of DialogBox* until EndDialog; this file is what every dialog window does with
// its messages. The controls themselves live in ../controls, one file per class.
#include "win32/dialogs/dialog_manager.h"
#include "win32api/errors.h"

#include <algorithm>

#include "win32api/user_controls.h"
#include "win32api/def_window_proc.h"
#include "win32/dialogs/dialog_table.h"
#include "win32/input_router.h"
#include "win32/session.h"

namespace win32 {
namespace {

bool isPushButton(HWND control) {
    return (sendMessage(control, WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The id DM_GETDEFID answers: the one DM_SETDEFID set, else the button made BS_DEFPUSHBUTTON,
// else IDOK.
int defaultId(HWND dialog) {
    DialogData* d = dialogOf(dialog);
    if (d && d->defaultId) return d->defaultId;
    Window* w = windowTable().find(dialog);
    for (auto child : w ? w->children : std::vector<HWND>{}) {
        if (sendMessage(child, WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON) return GetDlgCtrlID(child);
    }
    return IDOK;
}

// Gives the default look to the focused push button, or to the default id's button when the
// focus is elsewhere, and takes it from every other button.
void updateDefaultLook(HWND dialog, HWND focus) {
    Window* w = windowTable().find(dialog);
    if (!w) return;
    bool focusIsButton = focus && GetParent(focus) == dialog && isPushButton(focus);
    int id = dialogOf(dialog) ? dialogOf(dialog)->defaultId : 0;
    for (auto child : std::vector<HWND>(w->children)) {
        LRESULT code = sendMessage(child, WM_GETDLGCODE);
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
        bool want = focusIsButton ? child == focus : (id ? GetDlgCtrlID(child) == id : (code & DLGC_DEFPUSHBUTTON) != 0);
        if (want != ((code & DLGC_DEFPUSHBUTTON) != 0))
            sendMessage(child, BM_SETSTYLE, want ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

// WM_COMMAND for a button id, as pressing that button would send it; nothing when it is disabled.
bool pressId(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) return false;
    sendMessage(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), WORD(BN_CLICKED)), LPARAM(button.value));
    return true;
}

bool isTabStop(HWND control) {
    Window* c = windowTable().find(control);
    return c && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED);
}

// The results DefDlgProc passes on as the dialog procedure returned them, not via DWLP_MSGRESULT.
bool returnsDirectly(UINT message) {
    return message == WM_INITDIALOG || message == WM_QUERYDRAGICON || message == WM_GETDLGCODE ||
           (message >= 0x0132 && message <= 0x0138);  // WM_CTLCOLOR*
}

LRESULT defaults(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            if (HWND cancel = GetDlgItem(dialog, IDCANCEL); cancel && !IsWindowEnabled(cancel)) return 0;
            postMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDCANCEL).value));
            return 0;
        case DM_GETDEFID:
            return LRESULT(MAKELONG(WORD(defaultId(dialog)), DC_HASDEFID));
        case DM_SETDEFID:
            if (DialogData* d = dialogOf(dialog)) d->defaultId = int(wParam);
            updateDefaultLook(dialog, GetFocus());
            return TRUE;
        case WM_NEXTDLGCTL: {
            HWND next = lParam ? HWND(static_cast<std::uint32_t>(wParam))
                               : GetNextDlgTabItem(dialog, GetFocus(), wParam ? TRUE : FALSE);
            if (next) focusControl(dialog, next);
            return 0;
        }
        case WM_COMMAND:
        case WM_INITDIALOG:
            return 0;
        case WM_NCDESTROY:
            DefWindowProcA(dialog, message, wParam, lParam);
            dialogTable().windowDestroyed(dialog);
            return 0;
        default:
            return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

}  // namespace

void focusControl(HWND dialog, HWND control) {
    SetFocus(control);  // a button's WM_SETFOCUS updates the default look
    updateDefaultLook(dialog, control);
}

void dialogFocusChanged(HWND parent, HWND focus) {
    if (dialogOf(parent)) updateDefaultLook(parent, focus);
}

}  // namespace win32

using namespace win32;

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!windowTable().find(dialog)) return 0;
    if (auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC))) {
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(dialog, message, wParam, lParam);
        if (!windowTable().find(dialog)) return handled;
        if (handled) return returnsDirectly(message) ? handled : GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
    }
    return defaults(dialog, message, wParam, lParam);
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Window* w = windowOf(dialog);
    if (!w) return nullptr;
    std::vector<HWND> stops;
    for (auto child : w->children)
        if (isTabStop(child)) stops.push_back(child);
    if (stops.empty()) return nullptr;
    auto at = std::find(stops.begin(), stops.end(), control);
    if (at == stops.end()) return previous ? stops.back() : stops.front();
    std::size_t i = std::size_t(at - stops.begin());
    return previous ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()];
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!msg || !dialogOf(dialog)) return FALSE;
    if (msg->hwnd != dialog && topLevelOf(msg->hwnd) != dialog) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        LRESULT code = sendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
        switch (wantsAll ? 0u : UINT(msg->wParam)) {
            case VK_RETURN: {
                HWND focus = GetFocus();
                bool focusedButton = focus && GetParent(focus) == dialog && isPushButton(focus);
                pressId(dialog, focusedButton ? GetDlgCtrlID(focus) : LOWORD(sendMessage(dialog, DM_GETDEFID)));
                return TRUE;
            }
            case VK_ESCAPE:
                pressId(dialog, IDCANCEL);
                return TRUE;
            case VK_TAB:
                if (code & DLGC_WANTTAB) break;
                if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), (keyModifiers() & host::ModShift) ? TRUE : FALSE))
                    focusControl(dialog, next);
                return TRUE;
            default:
                break;
        }
    }
    // Enter, Esc and Tab made no characters above; everything else goes to its window.
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    session().journal().call("SetDlgItemTextA", dialog, id, Quoted{text});
    HWND item = GetDlgItem(dialog, id);
    if (!item) session().setLastError(ERROR_INVALID_WINDOW_HANDLE);  // SetWindowTextA's, of no window
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    session().journal().call("GetDlgItemTextA", dialog, id, size);
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    return UINT(GetWindowTextA(item, buffer, size));
}
