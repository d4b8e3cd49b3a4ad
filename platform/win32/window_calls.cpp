// The Win32 window calls (windows.h): window classes and windows, their creation, destruction,
// data, text, geometry and focus, and where on the screen a point falls.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/text.h"
#include "win32api/errors.h"
#include "win32/icon_images.h"
#include "win32/paint/classic_look.h"
#include "win32/session.h"
#include "win32/window_calls.h"

namespace win32 {
namespace {

using host::lowerAscii;

// Class names may be passed as an atom (a small number) in place of a text.
std::string classNameOf(LPCSTR name) {
    if (IS_INTRESOURCE(name)) {
        auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
        return windowTable().classNameOf(atom);
    }
    return name;
}

// How a display should treat the window: a menu and other captionless popups are placed by the
// program and never decorated; dialogs are transient for their owner.
host::WindowRole roleOf(const Window& w) {
    const bool dialog = w.className == "#32770" || (w.exStyle & WS_EX_DLGMODALFRAME);
    if (w.className == "#32768") return host::WindowRole::PopupMenu;
    if ((w.style & WS_POPUP) && !(w.style & WS_CAPTION) && !dialog)
        return (w.exStyle & WS_EX_TOOLWINDOW) ? host::WindowRole::Tooltip : host::WindowRole::PopupMenu;
    return dialog ? host::WindowRole::Dialog : host::WindowRole::Normal;
}

host::WindowInfo infoOf(const Window& w) {
    host::WindowInfo info;
    info.className = w.className;
    info.title = w.text;
    info.rect = w.rect;
    host::Point origin = clientOriginOnScreen(w);
    host::Rect client = clientRect(w);
    info.clientRect = {origin.x, origin.y, origin.x + client.width(), origin.y + client.height()};
    info.visible = (w.style & WS_VISIBLE) != 0;
    info.minimized = (w.style & WS_MINIMIZE) != 0;
    info.role = roleOf(w);
    info.owner = w.owner.value;
    info.topmost = (w.exStyle & WS_EX_TOPMOST) != 0;
    info.taskbarButton = info.visible && ((w.exStyle & WS_EX_APPWINDOW) ||
                                          (!w.owner && !(w.exStyle & WS_EX_TOOLWINDOW)));
    if (HICON icon = w.bigIcon ? w.bigIcon : w.smallIcon) info.icons = iconImages(icon);
    return info;
}

void destroyTree(HWND handle) {
    auto& table = windowTable();
    Window* w = table.find(handle);
    if (!w || w->destroying) return;
    w->destroying = true;
    // Owned top-level windows go first, as on Windows.
    for (auto owned : std::vector<HWND>(table.topLevel())) {
        if (Window* o = table.find(owned); o && o->owner == handle) destroyTree(owned);
    }
    if (isTopLevel(*w) && (w->style & WS_VISIBLE)) {
        w->style &= ~WS_VISIBLE;
        syncWithDisplay(*w);
    }
    sendMessage(handle, WM_DESTROY);
    for (auto child : std::vector<HWND>(w->children)) destroyTree(child);
    sendMessage(handle, WM_NCDESTROY);

    messageQueue().forget(handle);
    if (table.capture() == handle) session().display().grabInput(0);
    if (!w->parent) session().display().windowDestroyed(handle.value);
    table.erase(handle);
}

}  // namespace

bool isTopLevel(const Window& w) { return !w.parent; }

HWND topLevelOf(HWND handle) {
    Window* w = windowTable().find(handle);
    while (w && w->parent) w = windowTable().find(w->parent);
    return w ? w->handle : HWND{};
}

bool isShown(HWND handle) {
    for (Window* w = windowTable().find(handle); w; w = windowTable().find(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (!w->parent) return true;
    }
    return false;
}

FrameInsets frameInsets(DWORD style, DWORD exStyle) {
    using namespace paint::metrics;
    FrameInsets f;
    int border = 0;
    if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME) ||
        (style & WS_THICKFRAME))
        border = FrameEdge;
    else if (style & WS_BORDER)
        border = ThinBorder;
    f.left = f.right = f.bottom = f.top = border;
    if ((style & WS_CAPTION) == WS_CAPTION) f.top += CaptionArea;
    return f;
}

host::Rect clientRect(const Window& w) {
    FrameInsets f = frameInsets(w.style, w.exStyle);
    int width = std::max(0, w.rect.width() - f.left - f.right);
    int height = std::max(0, w.rect.height() - f.top - f.bottom);
    return {0, 0, width, height};
}

host::Point clientOriginOnScreen(const Window& w) {
    FrameInsets f = frameInsets(w.style, w.exStyle);
    host::Point origin{w.rect.left + f.left, w.rect.top + f.top};
    if (w.parent) {
        if (Window* p = windowTable().find(w.parent)) {
            host::Point parentOrigin = clientOriginOnScreen(*p);
            origin.x += parentOrigin.x;
            origin.y += parentOrigin.y;
        }
    }
    return origin;
}

void syncWithDisplay(const Window& w) {
    if (isTopLevel(w)) session().display().windowChanged(w.handle.value, infoOf(w));
}

// --- What others change in a window: made here alone -------------------------------------------

void setWindowText(Window& w, const char* text) {
    w.text = text ? text : "";
    syncWithDisplay(w);
    InvalidateRect(w.handle, nullptr, TRUE);
}

void setWindowFont(Window& w, HFONT font, bool redraw) {
    w.font = font;
    if (redraw) InvalidateRect(w.handle, nullptr, TRUE);
}

void setStyleBits(Window& w, DWORD mask, DWORD bits) { w.style = (w.style & ~mask) | (bits & mask); }

void setUserData(Window& w, LONG_PTR data) { w.userData = data; }

void setPaintNeeds(Window& w, bool paint, bool erase) {
    w.needsPaint = paint;
    w.needsErase = erase;
}

void setFramePending(Window& w, bool pending) { w.framePending = pending; }

// A window manager moved or resized a top-level window: win32 takes the place as its own.
void windowPlaced(HWND handle, const host::Rect& rect) {
    Window* w = windowTable().find(handle);
    if (!w || !isTopLevel(*w) || w->rect == rect) return;
    const bool resized = w->rect.width() != rect.width() || w->rect.height() != rect.height();
    w->rect = rect;
    if (resized) InvalidateRect(handle, nullptr, TRUE);
    w->framePending = true;
}

// The display made one of our windows active, or another program's: the caption shows it.
void windowActivationChanged(HWND handle, bool active) {
    auto& table = windowTable();
    Window* w = table.find(handle);
    if (!w) return;
    if (active) {
        table.setActive(topLevelOf(handle));
        table.setForeground(topLevelOf(handle));
    } else if (table.active() == handle) {
        table.setActive(nullptr);
        table.setForeground(nullptr);
    }
    w->framePending = true;
}

// A window manager iconified or restored a top-level window: IsIconic follows, and a restored
// window paints anew.
void windowIconicChanged(HWND handle, bool iconic) {
    Window* w = windowTable().find(handle);
    if (!w || ((w->style & WS_MINIMIZE) != 0) == iconic) return;
    if (iconic) {
        w->style |= WS_MINIMIZE;
    } else {
        w->style &= ~WS_MINIMIZE;
        InvalidateRect(handle, nullptr, TRUE);
    }
    w->framePending = true;
}

HWND windowAtPointIn(HWND topLevel, host::Point p) {
    auto& table = windowTable();
    Window* hit = table.find(topLevel);
    if (!hit) return nullptr;
    for (bool descended = true; descended;) {
        descended = false;
        host::Point origin = clientOriginOnScreen(*hit);
        host::Point local{p.x - origin.x, p.y - origin.y};
        for (auto child = hit->children.rbegin(); child != hit->children.rend(); ++child) {
            Window* c = table.find(*child);
            if (c && (c->style & WS_VISIBLE) && c->rect.contains(local)) {
                hit = c;
                descended = true;
                break;
            }
        }
    }
    return hit->handle;
}

HWND windowAtPoint(host::Point p) {
    auto& table = windowTable();
    for (auto it = table.topLevel().rbegin(); it != table.topLevel().rend(); ++it) {
        Window* top = table.find(*it);
        if (top && (top->style & WS_VISIBLE) && top->rect.contains(p)) return windowAtPointIn(*it, p);
    }
    return nullptr;
}

}  // namespace win32

using namespace win32;

ATOM RegisterClassA(const WNDCLASSA* wc) {
    session().journal().call("RegisterClassA", wc ? wc->lpszClassName : nullptr);
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ATOM atom = windowTable().registerClass(WindowClass{wc->lpszClassName, wc->style, wc->lpfnWndProc,
                                                        wc->hInstance, wc->hIcon, wc->hbrBackground,
                                                        wc->cbWndExtra});
    if (!atom) SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return atom;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param) {
    session().journal().call("CreateWindowExA", Hex{exStyle}, classNameOf(className).c_str(), Quoted{windowName},
                             Hex{style}, x, y, width, height, parent, menuOrId.value);
    return createWindow(exStyle, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}

HWND win32::createWindow(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                         int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                         LPVOID param) {
    auto& table = windowTable();
    std::string name = classNameOf(className);
    const WindowClass* found = table.findClass(name);
    if (!found) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    Window* parentWindow = nullptr;
    if (parent) {
        parentWindow = windowOf(parent);
        if (!parentWindow) return nullptr;
    }
    bool child = (style & WS_CHILD) != 0;
    if (child && !parentWindow) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;

    auto window = std::make_unique<Window>();
    Window& w = *window;
    w.handle = HWND(session().newHandleValue());
    w.className = found->name;
    w.proc = found->proc;
    w.text = windowName ? windowName : "";
    w.style = style & ~WS_VISIBLE;  // shown after creation, as Windows does
    w.exStyle = exStyle;
    if (child) {
        w.parent = parent;
        w.id = static_cast<int>(menuOrId.value);
    } else {
        w.owner = parent ? topLevelOf(parent) : HWND{};
    }
    w.rect = {x, y, x + width, y + height};
    w.extra.assign(static_cast<std::size_t>(std::max(0, found->windowExtraBytes) + 7) / 8, 0);
    HWND handle = w.handle;
    table.add(std::move(window));
    if (!child) session().display().windowCreated(handle.value, infoOf(w));

    CREATESTRUCTA cs{param, instance, menuOrId, parent, height, width, y, x,
                     static_cast<LONG>(style), windowName, name.c_str(), exStyle};
    if (!sendMessage(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        sendMessage(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        destroyTree(handle);
        return nullptr;
    }
    if (!table.find(handle)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL DestroyWindow(HWND handle) {
    session().journal().call("DestroyWindow", handle);
    return destroyWindow(handle) ? TRUE : FALSE;
}

bool win32::destroyWindow(HWND handle) {
    if (!windowOf(handle)) return false;
    destroyTree(handle);
    return true;
}

BOOL IsWindow(HWND handle) { return windowTable().find(handle) ? TRUE : FALSE; }

LONG_PTR GetWindowLongPtrA(HWND handle, int index) {
    Window* w = windowOf(handle);
    if (!w) return 0;
    switch (index) {
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE: return session().instance().value;
        case GWLP_ID: return w->id;
        case GWL_STYLE: return static_cast<LONG>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
        case GWLP_USERDATA: return w->userData;
        default:
            if (index >= 0 && static_cast<std::size_t>(index / 8) < w->extra.size() && index % 8 == 0)
                return w->extra[static_cast<std::size_t>(index / 8)];
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
    Window* w = windowOf(handle);
    if (!w) return 0;
    LONG_PTR old = GetWindowLongPtrA(handle, index);
    switch (index) {
        case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
        case GWLP_ID: w->id = static_cast<int>(value); break;
        case GWL_STYLE: w->style = static_cast<DWORD>(value); syncWithDisplay(*w); break;
        case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); syncWithDisplay(*w); break;
        case GWLP_USERDATA: w->userData = value; break;
        default:
            if (index >= 0 && static_cast<std::size_t>(index / 8) < w->extra.size() && index % 8 == 0)
                w->extra[static_cast<std::size_t>(index / 8)] = value;
            else
                SetLastError(ERROR_INVALID_PARAMETER);
    }
    return old;
}

BOOL ShowWindow(HWND handle, int command) {
    Window* w = windowOf(handle);
    if (!w) return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = command != SW_HIDE;
    DWORD before = w->style;
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) w->style |= WS_MINIMIZE;
    if (command == SW_RESTORE || command == SW_SHOWNORMAL) w->style &= ~WS_MINIMIZE;
    if (show) w->style |= WS_VISIBLE; else w->style &= ~WS_VISIBLE;
    if (w->style != before) {
        sendMessage(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (show) {
            w->needsPaint = w->needsErase = true;
            for (auto child : w->children) InvalidateRect(child, nullptr, TRUE);
        }
        if (isTopLevel(*w)) syncWithDisplay(*w);
        else if (Window* top = windowTable().find(topLevelOf(handle))) top->framePending = true;
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND handle) { return isShown(handle) ? TRUE : FALSE; }

BOOL IsIconic(HWND handle) {
    session().journal().call("IsIconic", handle);
    Window* w = windowTable().find(handle);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND handle, BOOL enable) {
    Window* w = windowOf(handle);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    DWORD before = w->style;
    if (enable) w->style &= ~WS_DISABLED; else w->style |= WS_DISABLED;
    if (before != w->style) {
        sendMessage(handle, WM_ENABLE, enable ? TRUE : FALSE, 0);
        InvalidateRect(handle, nullptr, TRUE);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND handle) {
    Window* w = windowTable().find(handle);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND handle, LPCSTR text) {
    if (!windowOf(handle)) return FALSE;
    return sendMessage(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND handle, LPSTR buffer, int size) {
    if (!windowOf(handle) || !buffer || size <= 0) return 0;
    return static_cast<int>(sendMessage(handle, WM_GETTEXT, static_cast<WPARAM>(size),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND handle) {
    if (!windowOf(handle)) return 0;
    return static_cast<int>(sendMessage(handle, WM_GETTEXTLENGTH));
}

HWND GetParent(HWND handle) {
    Window* w = windowOf(handle);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

HWND GetDlgItem(HWND dialog, int id) {
    Window* w = windowOf(dialog);
    if (!w) return nullptr;
    for (auto child : w->children) {
        if (Window* c = windowTable().find(child); c && c->id == id) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND handle) {
    Window* w = windowOf(handle);
    return w ? w->id : 0;
}

BOOL GetClientRect(HWND handle, LPRECT rect) {
    session().journal().call("GetClientRect", handle);
    Window* w = windowOf(handle);
    if (!w || !rect) return FALSE;
    host::Rect r = clientRect(*w);
    *rect = {r.left, r.top, r.right, r.bottom};
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
    if (!rect) return FALSE;
    const FrameInsets f = frameInsets(style, exStyle);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

BOOL GetWindowRect(HWND handle, LPRECT rect) {
    Window* w = windowOf(handle);
    if (!w || !rect) return FALSE;
    host::Rect r = w->rect;
    if (w->parent) {
        if (Window* p = windowTable().find(w->parent)) {
            host::Point o = clientOriginOnScreen(*p);
            r = {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
        }
    }
    *rect = {r.left, r.top, r.right, r.bottom};
    return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    Window* w = windowOf(handle);
    if (!w) return FALSE;
    w->rect = {x, y, x + width, y + height};
    host::Rect client = clientRect(*w);
    sendMessage(handle, WM_MOVE, 0, MAKELPARAM(WORD(x), WORD(y)));
    sendMessage(handle, WM_SIZE, 0, MAKELPARAM(WORD(client.width()), WORD(client.height())));
    if (isTopLevel(*w)) syncWithDisplay(*w);
    if (repaint) InvalidateRect(handle, nullptr, TRUE);
    return TRUE;
}

BOOL ClientToScreen(HWND handle, LPPOINT point) {
    Window* w = windowOf(handle);
    if (!w || !point) return FALSE;
    host::Point o = clientOriginOnScreen(*w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND handle, LPPOINT point) {
    Window* w = windowOf(handle);
    if (!w || !point) return FALSE;
    host::Point o = clientOriginOnScreen(*w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

HWND SetFocus(HWND handle) {
    auto& table = windowTable();
    HWND previous = table.focus();
    if (handle && !windowOf(handle)) return nullptr;
    if (previous == handle) return previous;
    table.setFocus(handle);
    if (previous && table.find(previous)) {
        sendMessage(previous, WM_KILLFOCUS, handle.value, 0);
        InvalidateRect(previous, nullptr, FALSE);
    }
    if (handle) {
        // The focus in a shown window activates it; a hidden one is activated as it shows.
        if (isShown(topLevelOf(handle))) activateTopLevel(topLevelOf(handle));
        if (!table.find(handle)) return previous;
        sendMessage(handle, WM_SETFOCUS, previous.value, 0);
        InvalidateRect(handle, nullptr, FALSE);
    }
    return previous;
}

HWND GetFocus() { return windowTable().focus(); }
HWND GetActiveWindow() { return windowTable().active(); }

BOOL SetForegroundWindow(HWND handle) {
    session().journal().call("SetForegroundWindow", handle);
    if (!windowOf(handle)) return FALSE;
    auto& table = windowTable();
    table.setForeground(topLevelOf(handle));
    table.setActive(topLevelOf(handle));
    session().display().setForeground(table.foreground().value);
    return TRUE;
}

HWND GetForegroundWindow() { return windowTable().foreground(); }

void win32::activateTopLevel(HWND window) {
    auto& table = windowTable();
    const HWND previous = table.active();
    if (!table.find(window) || previous == window) return;
    if (previous) {
        sendMessage(previous, WM_NCACTIVATE, FALSE, 0);
        if (table.find(previous)) sendMessage(previous, WM_ACTIVATE, WA_INACTIVE, window.value);
    }
    table.setActive(window);
    if (!previous) {
        for (HWND top : std::vector<HWND>(table.topLevel()))
            if (table.find(top)) sendMessage(top, WM_ACTIVATEAPP, TRUE, 0);
    }
    if (table.find(window)) sendMessage(window, WM_NCACTIVATE, TRUE, 0);
    if (table.find(window)) sendMessage(window, WM_ACTIVATE, WA_ACTIVE, previous.value);
}

HWND SetCapture(HWND handle) {
    auto& table = windowTable();
    HWND previous = table.capture();
    table.setCapture(handle);
    // A popup menu with the capture holds all input, also presses outside this program's windows.
    Window* top = table.find(topLevelOf(handle));
    session().display().grabInput(top && roleOf(*top) == host::WindowRole::PopupMenu ? top->handle.value : 0);
    return previous;
}

BOOL ReleaseCapture() {
    windowTable().setCapture(nullptr);
    session().display().grabInput(0);
    return TRUE;
}

HWND GetCapture() { return windowTable().capture(); }

BOOL InvalidateRect(HWND handle, const RECT*, BOOL erase) {
    Window* w = windowTable().find(handle);
    if (!w) return FALSE;
    w->needsPaint = true;
    if (erase) w->needsErase = true;
    // A child paints into its top-level window's frame, so that frame is shown again too.
    if (Window* top = windowTable().find(topLevelOf(handle)); top && top != w) top->framePending = true;
    return TRUE;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    session().journal().call("FindWindowA", Quoted{className}, Quoted{windowName});
    auto& table = windowTable();
    for (auto handle : table.topLevel()) {
        Window* w = table.find(handle);
        if (!w) continue;
        bool classMatches = !className || host::equalIgnoringCase(w->className, className);
        bool titleMatches = !windowName || host::equalIgnoringCase(w->text, windowName);
        if (classMatches && titleMatches) return handle;
    }
    if (className && windowName && session().display().foreignWindowExists(className, windowName)) {
        // Another program's window (found as ours are, without regard to case): a handle that
        // names it for this session.
        return HWND(0xF0000000u);
    }
    return nullptr;
}
