// The window system's state: window classes, this program's windows, and which of them has the
// focus, is active, in the foreground and holds the capture.
//
// Start reading here. The API the programs see is declared in include/ (<windows.h> and its
// companions, their pieces in include/win32api/), and nothing of this folder passes through it;
// everything else here is the window system behind it. A Session holds one WindowTable
// (windowTable()) and one MessageQueue (message_queue.h), among its other members in the order
// they depend on each other (session.h). Windows live in the table by handle, each holding what
// the window system keeps for it alone (a control's state, a dialog's data, its frame's pixels:
// WindowPart); top-level windows are mirrored to the host display, which shows them and delivers
// input. The Win32 window calls, the windows' geometry and their creation and destruction are in
// window_calls.cpp, which alone changes a window's own properties; the queue makes messages the
// way Windows does (message_queue.cpp, message_loop.cpp); input becomes messages in
// input_router.cpp.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/geometry.h"
#include "win32api/user_windows.h"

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

// What one part of the window system keeps for one window, held by the window as its extra
// bytes are: made when the window is (or when that part first draws it), gone with it.
struct WindowPart {
    virtual ~WindowPart() = default;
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
    std::unique_ptr<WindowPart> classPart;  // a system class's own (a control's state, a dialog's data)
    std::unique_ptr<WindowPart> framePart;  // a top-level window's frame as last shown (frame.cpp)
};

// The part a window holds in `slot` as a T: made on first use, null when the slot holds another
// kind (a window of another class).
template <class T>
T* partOf(std::unique_ptr<WindowPart>& slot) {
    if (!slot) slot = std::make_unique<T>();
    return dynamic_cast<T*>(slot.get());
}
// The part of that kind, or null; never makes one.
template <class T>
T* findPart(const std::unique_ptr<WindowPart>& slot) {
    return dynamic_cast<T*>(slot.get());
}

// Holds every window by handle. What it keeps true: each handle it hands out (the z-order, a
// window's children, the focus, active, foreground and capture windows) names a window it holds;
// erase() takes a window out of all of them at once.
class WindowTable {
public:
    // The window behind a handle, or null.
    Window* find(HWND handle) const;
    // Takes a new window in: a child after its parent's other children, a top-level window topmost.
    Window& add(std::unique_ptr<Window> window);
    void erase(HWND handle);
    // Top-level windows in z-order, topmost last.
    const std::vector<HWND>& topLevel() const { return topLevel_; }

    // Window classes, found by name without regard to case or by the atom RegisterClassA gave.
    const WindowClass* findClass(const std::string& name) const;
    // The system's own classes: added once, with no atom, found by `name` (the message box's
    // class has a name of its own, while its windows report the dialog class).
    void addClass(const std::string& name, const WindowClass& windowClass);
    // A program's class: its atom, or 0 when a class of that name exists.
    ATOM registerClass(const WindowClass& windowClass);
    bool unregisterClass(const std::string& name);
    std::string classNameOf(ATOM atom) const;

    // Each is null or a window in the table; setting a handle the table does not hold sets null.
    HWND focus() const { return focus_; }
    HWND active() const { return active_; }
    HWND foreground() const { return foreground_; }
    HWND capture() const { return capture_; }
    void setFocus(HWND handle) { focus_ = held(handle); }
    void setActive(HWND handle) { active_ = held(handle); }
    void setForeground(HWND handle) { foreground_ = held(handle); }
    void setCapture(HWND handle) { capture_ = held(handle); }

private:
    HWND held(HWND handle) const { return find(handle) ? handle : HWND{}; }

    std::map<std::string, WindowClass> classes_;  // key: lower-case name
    std::map<ATOM, std::string> atoms_;
    ATOM nextAtom_ = 0xC000;
    std::map<std::uint32_t, std::unique_ptr<Window>> windows_;
    std::vector<HWND> topLevel_;
    HWND focus_;
    HWND active_;
    HWND foreground_;
    HWND capture_;
};

WindowTable& windowTable();
// The window behind a handle, or null (and ERROR_INVALID_WINDOW_HANDLE) when there is none.
Window* windowOf(HWND handle);

// A system class's state of its window (classPart), made on first use; a handle of no such
// window reads a blank one that nothing keeps.
template <class T>
T& classPartOf(HWND handle) {
    static T none;
    Window* w = windowTable().find(handle);
    if (T* part = w ? partOf<T>(w->classPart) : nullptr) return *part;
    none = T{};
    return none;
}

}  // namespace win32
