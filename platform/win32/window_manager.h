// The window system's state: classes, windows, focus, and the thread's message queue.
//
// Start reading here. A Session holds one WindowManager (session().state<WindowManager>()).
// Windows live in a table by handle; top-level windows are mirrored to the host display, which
// shows them and delivers input. The queue (message_queue.cpp) makes messages the way Windows
// does: posted messages first, then input, then WM_PAINT, then WM_TIMER, and waits on the
// display until the next timer is due. Input becomes messages in input_router.cpp. The windows
// themselves, their geometry and focus are in window_manager.cpp.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/display.h"
#include "win32/message_queue.h"
#include "win32/window.h"

namespace win32 {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance;
    HICON icon;
    HBRUSH background;
    int windowExtraBytes = 0;
};

struct Window {
    HWND handle;
    std::string className;
    WNDPROC proc = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent;               // children only
    HWND owner;                // top-level windows created with a parent handle
    int id = 0;                // children: the control id
    host::Rect rect;           // window rectangle: screen for top-level, parent client for children
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> extra;  // window extra bytes, one slot per 8 bytes (DWLP_* for dialogs)
    HICON bigIcon;
    HICON smallIcon;
    HFONT font;
    bool needsPaint = false;
    bool needsErase = false;
    bool framePending = false;  // a descendant painted: the top-level frame is shown again
    bool destroying = false;
    std::vector<HWND> children;  // creation order, which is also tab order
};

struct Timer {
    HWND window;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    host::Millis due = 0;
};

class WindowManager {
public:
    std::map<std::string, WindowClass> classes;  // key: lower-case name
    std::map<ATOM, std::string> atoms;
    ATOM nextAtom = 0xC000;
    std::map<std::uint32_t, std::unique_ptr<Window>> windows;
    std::vector<HWND> topLevel;  // z-order, topmost last
    HWND focus;
    HWND active;
    HWND foreground;
    HWND capture;

    std::deque<MSG> posted;
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 1;

    Window* find(HWND handle);
};

WindowManager& windowManager();
// The window behind a handle, or null (and ERROR_INVALID_WINDOW_HANDLE) when there is none.
Window* windowOf(HWND handle);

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

// The deepest visible, enabled-or-not window of this program at a screen point.
HWND windowAtPoint(host::Point screenPoint);
// The same inside one top-level window, which the display said the point hit.
HWND windowAtPointIn(HWND topLevel, host::Point screenPoint);

// Asks a window for what a user could point at inside it: lParam is a std::vector<host::Label>*
// to append to, in screen coordinates. DefWindowProc adds nothing; controls, menus and message
// boxes answer. The display shows these labels with the window's pixels.
inline constexpr UINT WM_QUERYLABELS = 0x03FE;


}  // namespace win32
