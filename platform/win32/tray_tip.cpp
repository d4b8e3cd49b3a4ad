// The tray icon's tip: a tooltip window with the icon's tip text, shown once the pointer has
// rested on the icon for the initial delay (each move restarts the wait) and hidden when the
// pointer leaves, a button is pressed on the icon or the autopop delay has passed. As on Windows,
// a tip hidden by a press or the autopop stays hidden until the pointer leaves and comes back.
//
// A resident program must stay small while idle: the wait is a thread timer, and the window and
// its font come with the first tip shown. The window is owned by the icon's window, so it goes
// when that window is destroyed.
#include "win32/tray_tip.h"

#include <algorithm>

#include "win32api/def_window_proc.h"
#include "win32/device_context.h"
#include "win32/paint/classic_look.h"
#include "win32/paint/tooltip_look.h"
#include "win32/session.h"
#include "win32/window_calls.h"

namespace win32 {
namespace {

constexpr const char* kTipClass = "tooltips_class32";
constexpr int kBelowPointer = 20;  // about a cursor's height, so the tip does not hide under it

TrayTipState& tipState() { return session().trayTip(); }

void stopTimer(TrayTipState& s) {
    if (s.timer) killTimer(nullptr, s.timer);
    s.timer = 0;
}

void onTimer(HWND, UINT, UINT_PTR id, DWORD);

void startTimer(TrayTipState& s, UINT elapse) {
    stopTimer(s);
    s.timer = setTimer(nullptr, 0, elapse, onTimer);
}

void hide(TrayTipState& s) {
    stopTimer(s);
    s.shown = false;
    if (s.window) ShowWindow(s.window, SW_HIDE);
}

// The pointer is no longer over the icon it was over.
void leave(TrayTipState& s) {
    hide(s);
    s.over = false;
    s.spent = false;
}

// Below-right of the pointer, above it when there is no room below, and moved only as far as
// needed to be wholly on the screen.
host::Rect placeTip(host::Point pointer, const host::Rect& size, const host::Rect& screen) {
    int x = pointer.x;
    int y = pointer.y + kBelowPointer;
    if (y + size.height() > screen.bottom) y = pointer.y - size.height();
    x = std::max(std::min(x, screen.right - size.width()), screen.left);
    y = std::max(std::min(y, screen.bottom - size.height()), screen.top);
    return {x, y, x + size.width(), y + size.height()};
}

LRESULT CALLBACK tipWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            HDC dc = beginPaint(window);
            if (paint::Canvas* canvas = canvasOf(dc)) paint::drawTooltip(*canvas, fontCache(), tipState().text);
            endPaint(window, dc);
            return 0;
        }
        case WM_QUERYLABELS:
            if (Window* w = windowTable().find(window); w && lParam)
                reinterpret_cast<std::vector<host::Label>*>(lParam)->push_back({"tooltip", tipState().text, w->rect});
            return 0;
        case WM_DESTROY: {  // with the icon's window, or to follow an icon of another window
            TrayTipState& s = tipState();
            if (s.window == window) {
                stopTimer(s);
                s.window = nullptr;
                s.shown = false;
            }
            return 0;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The tooltip window, owned by the icon's window; null if it cannot be made.
HWND tipWindowFor(TrayTipState& s) {
    if (Window* w = windowTable().find(s.window); w && w->owner != s.iconWindow) destroyWindow(s.window);
    if (!windowTable().find(s.window)) s.window = nullptr;
    if (s.window) return s.window;
    windowTable().addClass(kTipClass, WindowClass{kTipClass, 0, tipWindowProc, {}, {}, {}, 0});
    s.window = createWindow(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTipClass, "", WS_POPUP, 0, 0, 0, 0, s.iconWindow,
                            nullptr, session().instance(), nullptr);
    return s.window;
}

// Shows the icon's current tip text near the pointer; false when there is nothing to show.
bool present(TrayTipState& s) {
    std::optional<std::string> tip = trayIconTip(s.iconWindow, s.iconId);
    if (!tip || tip->empty() || !windowTable().find(s.iconWindow)) return false;
    HWND window = tipWindowFor(s);
    if (!window) return false;
    s.text = *tip;
    windowTable().find(window)->text = s.text;
    auto& display = session().display();
    const host::Rect place = placeTip(s.pointer, paint::tooltipSize(fontCache(), s.text), display.screen());
    MoveWindow(window, place.left, place.top, place.width(), place.height(), TRUE);
    ShowWindow(window, SW_SHOW);
    s.shown = true;
    return true;
}

void onTimer(HWND, UINT, UINT_PTR id, DWORD) {
    TrayTipState& s = tipState();
    if (id != s.timer) return;  // taken from the queue before the wait was stopped
    stopTimer(s);
    if (!s.over) return;
    if (s.shown) {
        hide(s);
        s.spent = true;
    } else if (present(s)) {
        startTimer(s, kTipAutoPopDelay);
    }
}

}  // namespace

void trayTipPointer(const host::InputEvent& event) {
    using Kind = host::InputEvent::Kind;
    TrayTipState& s = tipState();
    const HWND icon(event.window());
    const bool same = s.over && s.iconWindow == icon && s.iconId == event.trayId();
    if (event.kind() == Kind::PointerLeave) {
        if (same) leave(s);
        return;
    }
    if (!same) {
        leave(s);
        s.over = true;
        s.iconWindow = icon;
        s.iconId = event.trayId();
    }
    s.pointer = event.at();
    if (event.kind() != Kind::PointerMove) {  // the icon is being used
        hide(s);
        s.spent = true;
        return;
    }
    if (s.shown || s.spent) return;
    std::optional<std::string> tip = trayIconTip(icon, event.trayId());
    if (tip && !tip->empty()) startTimer(s, kTipInitialDelay);
}

void trayTipChanged(HWND window, UINT id) {
    TrayTipState& s = tipState();
    if (!s.over || s.iconWindow != window || s.iconId != id) return;
    if (!trayIconTip(window, id)) {
        leave(s);  // deleted: whatever the pointer does next is over another icon
        return;
    }
    if (s.shown && !present(s)) hide(s);  // a new text, or none any more
}

}  // namespace win32
