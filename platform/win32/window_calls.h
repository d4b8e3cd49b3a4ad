// The Win32 window calls (window_calls.cpp): creation and destruction, data and text, geometry,
// focus and capture, and where on the screen a point falls; and the only changes others make to
// a window. The windows themselves are held in the window table (window_table.h, where to start
// reading).
#pragma once

#include "host/display.h"
#include "host/label.h"
#include "win32/message_queue.h"
#include "win32/window_table.h"

namespace win32 {

// CreateWindowExA and DestroyWindow for the platform's own windows (menus, message boxes), which
// the journal does not show.
HWND createWindow(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
bool destroyWindow(HWND window);

bool isTopLevel(const Window& w);
HWND topLevelOf(HWND window);
// Whether the window and all its ancestors are visible.
bool isShown(HWND window);
// The client rectangle in the window's own coordinates, and its origin in screen coordinates.
host::Rect clientRect(const Window& w);
host::Point clientOriginOnScreen(const Window& w);
// The frame a window with these styles draws around its client area.
struct FrameInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
};
FrameInsets frameInsets(DWORD style, DWORD exStyle);
// Tells the display what a top-level window now is (title, place, visibility).
void syncWithDisplay(const Window& w);
// Makes a top-level window the active one, with the platform's messages: to the window losing
// it WM_NCACTIVATE and WM_ACTIVATE (inactive); when none of ours was active, WM_ACTIVATEAPP to
// each of our top-level windows; then WM_NCACTIVATE and WM_ACTIVATE to it.
void activateTopLevel(HWND window);

// What other parts change in a window, changed here alone with what follows from it.
// WM_SETTEXT: the text, told to the display, and the window painted anew.
void setWindowText(Window& w, const char* text);
// WM_SETFONT: the font, and the window painted anew when `redraw`.
void setWindowFont(Window& w, HFONT font, bool redraw);
// The style bits under `mask` set as in `bits` (a button's type); the caller repaints.
void setStyleBits(Window& w, DWORD mask, DWORD bits);
// A system class's own pointer in the window (a popup menu's, a message box's), as
// GWLP_USERDATA holds a program's.
void setUserData(Window& w, LONG_PTR data);
// The paint state as painting (frame.cpp, gdi.cpp) moves it on: whether the window needs its
// WM_PAINT and its background erased, and whether its top-level frame is to be shown again.
void setPaintNeeds(Window& w, bool paint, bool erase);
void setFramePending(Window& w, bool pending);
// What the display reports of a top-level window: the place a window manager gave it, its
// activation (another program's window took it), its being iconified or restored.
void windowPlaced(HWND handle, const host::Rect& rect);
void windowActivationChanged(HWND handle, bool active);
void windowIconicChanged(HWND handle, bool iconic);

// The deepest visible, enabled-or-not window of this program at a screen point.
HWND windowAtPoint(host::Point screenPoint);
// The same inside one top-level window, which the display said the point hit.
HWND windowAtPointIn(HWND topLevel, host::Point screenPoint);

// Asks a window for what a user could point at inside it: lParam is a std::vector<host::Label>*
// to append to, in screen coordinates. DefWindowProc adds nothing; controls, menus and message
// boxes answer. The memory desktop asks for them (labelsOf in frame.h) when a test needs them.
inline constexpr UINT WM_QUERYLABELS = 0x03FE;

}  // namespace win32
