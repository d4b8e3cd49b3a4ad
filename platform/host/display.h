// The desktop a program shows itself on: what every display back end provides to win32/.
//
// win32/ keeps windows, queues and painting itself; a display only shows top-level windows
// (their pixels and the labelled regions a user could point at), owns the global resources
// shared with other programs (hot key grabs, tray icons, the pointer) and delivers input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

using WindowId = std::uint32_t;  // the HWND value of a top-level window
using Millis = std::int64_t;     // milliseconds on the display's clock

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Point centre() const { return {left + width() / 2, top + height() / 2}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Pixels as 0xAARRGGBB, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Something a user can see and point at inside a window: a button, a static text, a menu item.
struct Label {
    std::string role;  // "button", "static", "menuitem", "icon", "progress", ...
    std::string text;  // as shown, mnemonic ampersands included ("&Close")
    Rect rect;         // screen coordinates
    bool enabled = true;
    bool focused = false;
    int value = 0;     // a progress bar's position
};

// A top-level window as the display sees it.
struct WindowInfo {
    std::string className;
    std::string title;
    Rect rect;                 // screen coordinates, frame included
    bool visible = false;
    bool popup = false;        // a menu or other override-redirect window
    bool taskbarButton = false;
};

struct Frame {
    Image image;
    std::vector<Label> labels;
};

// Modifier bits as RegisterHotKey takes them.
enum Modifier : unsigned { ModAlt = 1, ModControl = 2, ModShift = 4, ModWin = 8 };

struct InputEvent {
    enum class Kind {
        KeyDown,      // vk, modifiers; a key with no grab goes to the program's focus
        KeyUp,
        ButtonDown,   // button (1 left, 2 middle, 3 right), at (screen)
        ButtonUp,
        PointerMove,  // at (screen)
        CloseRequest, // window: the user asked the window to close (close box, Alt+F4)
        HotKey,       // window, vk, modifiers: a grabbed key was pressed
        TrayMouse,    // window, trayId, mouseMessage (513 for a left press, ...)
    };
    Kind kind = Kind::KeyDown;
    unsigned vk = 0;
    unsigned modifiers = 0;
    int button = 0;
    Point at;
    WindowId window = 0;
    unsigned trayId = 0;
    unsigned mouseMessage = 0;
};

struct TrayIcon {
    Image image;       // empty when the icon has no pixels
    std::string tip;
};

class Display {
public:
    virtual ~Display() = default;

    // Top-level windows of this program. A window is shown only while it is visible.
    virtual void windowCreated(WindowId id, const WindowInfo& info) = 0;
    virtual void windowChanged(WindowId id, const WindowInfo& info) = 0;
    virtual void windowDestroyed(WindowId id) = 0;
    virtual void present(WindowId id, const Frame& frame) = 0;
    virtual void setForeground(WindowId id) = 0;

    // Top-level windows of other programs with exactly this class name and title.
    virtual bool foreignWindowExists(const std::string& className, const std::string& title) = 0;

    // Global hot keys: false when another program holds the combination.
    virtual bool grabHotKey(WindowId id, unsigned modifiers, unsigned vk) = 0;
    virtual void releaseHotKey(WindowId id, unsigned modifiers, unsigned vk) = 0;

    // Tray icons, known by window and identifier: false when there is no tray, or (add) the
    // icon exists already, or (modify, remove) it does not.
    virtual bool addTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) = 0;
    virtual bool modifyTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) = 0;
    virtual bool removeTrayIcon(WindowId id, unsigned trayId) = 0;

    virtual Point pointer() = 0;
    virtual Rect screen() = 0;

    // The display's clock, and the wait for input: the next event, or nothing once the
    // deadline has passed or something else may need the program's attention. Without a
    // deadline it waits until input comes.
    virtual Millis now() = 0;
    virtual std::optional<InputEvent> nextInput(std::optional<Millis> deadline) = 0;
};

}  // namespace host
