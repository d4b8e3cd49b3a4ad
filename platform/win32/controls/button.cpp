// The "button" class: push buttons. A press follows the mouse while the button holds the capture
// and clicks when released over it; Space clicks the focused button; a click tells the parent
// with WM_COMMAND BN_CLICKED.
#include <map>

#include "win32/controls/button.h"

#include "win32api/user_controls.h"
#include "win32/controls/control_paint.h"
#include "win32api/def_window_proc.h"
#include "win32/dialogs/dialog_manager.h"
#include "win32/paint/classic_look.h"
#include "win32/session.h"

namespace win32 {
namespace {

struct ButtonState : WindowPart {
    bool pressed = false;   // drawn pushed in
    bool tracking = false;  // the mouse button went down on it
    bool spaceDown = false;
};

ButtonState& stateOf(HWND handle) { return classPartOf<ButtonState>(handle); }

bool isDefault(const Window& w) { return (w.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

void setPressed(HWND handle, bool pressed) {
    ButtonState& s = stateOf(handle);
    if (s.pressed == pressed) return;
    s.pressed = pressed;
    InvalidateRect(handle, nullptr, FALSE);
}

void click(HWND handle) {
    Window* w = windowTable().find(handle);
    if (!w || !w->parent) return;
    sendMessage(w->parent, WM_COMMAND, MAKEWPARAM(WORD(w->id), WORD(BN_CLICKED)), LPARAM(handle.value));
}

bool inside(HWND handle, LPARAM lParam) {
    Window* w = windowTable().find(handle);
    return w && clientRect(*w).contains({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

void paintButton(HWND handle) {
    Window* w = windowTable().find(handle);
    if (!w) return;
    paint::ButtonLook look{.pressed = stateOf(handle).pressed,
                           .isDefault = isDefault(*w),
                           .focused = windowTable().focus() == handle,
                           .enabled = !(w->style & WS_DISABLED)};
    std::string text = w->text;
    paintControl(handle, [&](paint::Canvas& canvas, const host::Rect& r) {
        paint::drawPushButton(canvas, fontCache(), r, text, look);
    });
}

LRESULT mouse(HWND handle, UINT message, LPARAM lParam) {
    ButtonState& s = stateOf(handle);
    switch (message) {
        case WM_LBUTTONDOWN:
            SetCapture(handle);
            SetFocus(handle);
            stateOf(handle).tracking = true;
            setPressed(handle, true);
            return 0;
        case WM_MOUSEMOVE:
            if (s.tracking) setPressed(handle, inside(handle, lParam));
            return 0;
        default:  // WM_LBUTTONUP
            if (!s.tracking) return 0;
            s.tracking = false;
            if (GetCapture() == handle) ReleaseCapture();
            setPressed(handle, false);
            if (inside(handle, lParam)) click(handle);
            return 0;
    }
}

LRESULT key(HWND handle, UINT message, WPARAM vk) {
    if (vk != VK_SPACE) return 0;
    ButtonState& s = stateOf(handle);
    if (message == WM_KEYDOWN) {
        s.spaceDown = true;
        setPressed(handle, true);
    } else if (s.spaceDown) {
        s.spaceDown = false;
        setPressed(handle, false);
        click(handle);
    }
    return 0;
}

}  // namespace

LRESULT CALLBACK buttonProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = windowTable().find(handle);
    if (!w) return 0;
    switch (message) {
        case WM_PAINT:
            paintButton(handle);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the button paints all of itself
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            return mouse(handle, message, lParam);
        case WM_KEYDOWN:
        case WM_KEYUP:
            return key(handle, message, wParam);
        case WM_SETFOCUS:
            dialogFocusChanged(w->parent, handle);
            return 0;
        case WM_KILLFOCUS: {
            ButtonState& s = stateOf(handle);
            s.spaceDown = s.tracking = false;
            setPressed(handle, false);
            return 0;
        }
        case WM_GETDLGCODE:
            return DLGC_BUTTON | (isDefault(*w) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case BM_CLICK:
            click(handle);
            return 0;
        case BM_GETSTATE:
            return (stateOf(handle).pressed ? BST_PUSHED : 0) | (windowTable().focus() == handle ? BST_FOCUS : 0);
        case BM_SETSTATE:
            setPressed(handle, wParam != 0);
            return 0;
        case BM_SETSTYLE:
            setStyleBits(*w, BS_TYPEMASK, DWORD(wParam));
            if (lParam) InvalidateRect(handle, nullptr, FALSE);
            return 0;
        case WM_QUERYLABELS:
            addLabel(handle, lParam, "button");
            return 0;
        default:
            return DefWindowProcA(handle, message, wParam, lParam);
    }
}

}  // namespace win32
