// The desktop a program shows itself on: what every display back end provides to win32/.
//
// win32/ keeps windows, queues and painting itself; a display only shows top-level windows
// (their pixels), owns the global resources
// shared with other programs (hot key grabs, tray icons, the pointer) and delivers input.
//
// Facts flow both ways. To the display: each top-level window's owner, role, place, icons and
// pixels, and an input grab while a popup menu is open. From the display (as InputEvents): input
// naming the window it hit, the window's real place once a window manager has moved it,
// activation, the close request and a lost connection.
//
// One frame per window: win32 draws every window's frame (caption, close box, borders) itself,
// and a back end shows the whole window, frame included, asking a window manager not to
// decorate it. So a dialog has its caption with or without a window manager, pixels are the same
// on every back end, and hit-testing stays in one place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/geometry.h"
#include "host/label.h"
#include "host/menu_model.h"

namespace host {

using WindowId = std::uint32_t;  // the HWND value of a top-level window
using Millis = std::int64_t;     // milliseconds on the display's clock
// What a window shows that a user could point at, asked of the window system (win32) by a
// display that needs it: the scripted user of the memory desktop, a tray host reading a menu.
using LabelSource = std::function<std::vector<Label>(WindowId)>;
// The model of the popup menu open in a window, asked of the window system; nothing for a window
// that is no open popup menu.
using MenuSource = std::function<std::optional<MenuModel>(WindowId)>;

enum class WindowRole {
    Normal,     // an application window
    Dialog,     // a dialog box or message box
    PopupMenu,  // placed by the program, takes no focus, never decorated
    Tooltip,
};

// A top-level window as the display sees it.
struct WindowInfo {
    std::string className;
    std::string title;         // as the program set it: its 8-bit text, UTF-8 (host/text.h)
    Rect rect;                 // screen coordinates, frame included
    Rect clientRect;           // screen coordinates
    bool visible = false;
    WindowRole role = WindowRole::Normal;
    WindowId owner = 0;        // 0: unowned
    bool topmost = false;
    bool taskbarButton = false;
    bool minimized = false;    // shown as an icon (SW_MINIMIZE); visible stays true
    std::vector<Image> icons;  // the window's icon at every size it has (WM_SETICON), largest first
};

struct Frame {
    Image image;
};

// Modifier bits as RegisterHotKey takes them.
enum Modifier : unsigned { ModAlt = 1, ModControl = 2, ModShift = 4, ModWin = 8 };

// A hot key as a user would write it: "Ctrl+F12", "Ctrl+Alt+K", "Shift+key 0xBA".
std::string hotKeyName(unsigned modifiers, unsigned vk);

// A global hot key as the program registers it: its presses go to `window` under the program's
// own identifier `id`. The display keeps it with the grab and hands it back with every press,
// so nobody looks the key up again.
struct HotKey {
    WindowId window = 0;
    int id = 0;
    unsigned modifiers = 0;
    unsigned vk = 0;
    friend bool operator==(const HotKey&, const HotKey&) = default;
};

// How a hot key grab ended.
enum class HotKeyGrab {
    Taken,
    HeldElsewhere,  // another program holds the combination
    AlreadyOurs,    // this program holds it already
    NoSuchKey,      // the keyboard has no such key
    NoDisplay,      // the display is not (or no longer) there
};

// One of this program's tray icons, as a pointer event on it names it.
struct TrayIconRef {
    WindowId window = 0;  // the icon's owner
    unsigned id = 0;      // the program's identifier of the icon
};

// What a pointer event hit: one of the program's windows (0: none known yet), or a tray icon.
struct PointerTarget {
    PointerTarget(WindowId window = 0) : window(window) {}
    PointerTarget(TrayIconRef icon) : window(icon.window), onTrayIcon(true), trayId(icon.id) {}

    WindowId window;
    bool onTrayIcon = false;
    unsigned trayId = 0;
};

// One piece of input from the display. Made only by the named constructors, each of which takes
// exactly what its kind means, so no event carries a field its kind does not give; a field its
// kind does not give reads as zero.
class InputEvent {
public:
    enum class Kind {
        KeyDown,           // vk, modifiers, window (the focus or the popup holding the grab; 0: none known)
        KeyUp,
        ButtonDown,        // button (1 left, 2 middle, 3 right), at (screen), window hit or a tray icon
        ButtonUp,
        ButtonDoubleClick, // the second press of a double click, in place of its ButtonDown
        PointerMove,       // at (screen), window hit or a tray icon
        PointerLeave,      // at, a tray icon: the pointer left it (the shell shows its tip until then)
        CloseRequest,      // window: the user asked the window to close (close box, Alt+F4)
        HotKey,            // hotKey: a grabbed key was pressed (window: its window)
        Configured,        // window, rect: a window manager placed the window (frame included)
        Activated,         // window: the window became the active one and has the keyboard focus
        Deactivated,       // window: another program's window became active
        Minimized,         // window: the user or a window manager iconified the window
        Restored,          // window: the window is shown again after being iconified
        Disconnected,      // the display is gone (it has told the user why); the program must end
    };

    static InputEvent keyDown(unsigned vk, unsigned modifiers, WindowId window = 0);
    static InputEvent keyUp(unsigned vk, unsigned modifiers, WindowId window = 0);
    // Pointer events name what they hit: a window or a tray icon (PointerTarget).
    static InputEvent buttonDown(int button, Point at, PointerTarget target = {});
    static InputEvent buttonUp(int button, Point at, PointerTarget target = {});
    static InputEvent buttonDoubleClick(int button, Point at, PointerTarget target = {});
    static InputEvent pointerMove(Point at, PointerTarget target = {});
    static InputEvent pointerLeave(Point at, TrayIconRef icon);  // reported for tray icons only
    static InputEvent closeRequest(WindowId window);
    static InputEvent hotKeyPressed(const HotKey& key);
    static InputEvent configured(WindowId window, Rect rect);
    static InputEvent activated(WindowId window);
    static InputEvent deactivated(WindowId window);
    static InputEvent minimized(WindowId window);
    static InputEvent restored(WindowId window);
    static InputEvent disconnected();

    // The release that ends this press (KeyDown, ButtonDown): the same key or button, place
    // and target.
    InputEvent released() const;
    // A pointer event on no tray icon that names no window yet, naming the window under it.
    InputEvent hitting(WindowId window) const;

    Kind kind() const { return kind_; }
    unsigned vk() const { return vk_; }
    unsigned modifiers() const { return modifiers_; }
    int button() const { return button_; }
    Point at() const { return at_; }
    WindowId window() const { return window_; }
    Rect rect() const { return rect_; }
    bool onTrayIcon() const { return onTrayIcon_; }
    unsigned trayId() const { return trayId_; }
    // A HotKey event: the key as it was grabbed, whatever else was held with it.
    const HotKey& hotKey() const { return hotKey_; }
    bool isPointer() const;

private:
    explicit InputEvent(Kind kind) : kind_(kind) {}
    static InputEvent key(Kind kind, unsigned vk, unsigned modifiers, WindowId window);
    static InputEvent pointer(Kind kind, int button, Point at, const PointerTarget& target);
    static InputEvent ofWindow(Kind kind, WindowId window);

    Kind kind_;
    unsigned vk_ = 0;
    unsigned modifiers_ = 0;
    int button_ = 0;
    Point at_{};
    WindowId window_ = 0;
    Rect rect_{};
    bool onTrayIcon_ = false;
    unsigned trayId_ = 0;
    HotKey hotKey_{};
};

struct TrayIcon {
    std::vector<Image> images;  // the icon at every size it has, largest first; empty: no pixels
    std::string tip;
};

// The image closest to size × size: the smallest that is at least that big, else the largest.
const Image* bestImage(const std::vector<Image>& images, int size);

// The display could not be opened at the first call that needed it. what() is the line for the
// user without the program's name ("cannot open display ':9'"); the caller prints it and ends
// with status 1. A display lost later is reported as a Disconnected event instead.
struct DisplayUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Display {
public:
    virtual ~Display() = default;

    // Top-level windows of this program. A window is shown only while it is visible.
    virtual void windowCreated(WindowId id, const WindowInfo& info) = 0;
    virtual void windowChanged(WindowId id, const WindowInfo& info) = 0;
    virtual void windowDestroyed(WindowId id) = 0;
    virtual void present(WindowId id, const Frame& frame) = 0;
    // The program asks for this window to be active with the keyboard focus.
    virtual void setForeground(WindowId id) = 0;
    // While a popup menu is open it holds the pointer and the keyboard: every press, on this
    // program's windows or elsewhere, comes to the program. 0 releases the grab.
    virtual void grabInput(WindowId popup) = 0;
    // The user pressed this button on the window's caption to move it. A window manager that
    // moves windows takes the drag over: true, and the pointer's moves and the release go to it
    // and the window's new place comes as Configured. false: the program moves the window itself
    // as the pointer moves, until the release.
    virtual bool dragByWindowManager(WindowId id, Point at, int button) = 0;

    // Top-level windows of other programs with exactly this class name and title.
    virtual bool foreignWindowExists(const std::string& className, const std::string& title) = 0;

    // Global hot keys: false when another program holds the combination, or this program does
    // already (under any identifier). Released by the window and identifier it was grabbed with.
    virtual bool grabHotKey(const HotKey& key) = 0;
    virtual void releaseHotKey(WindowId window, int id) = 0;
    // The same grab, saying why it was refused (for the log and the readiness line).
    virtual HotKeyGrab grabHotKeyFor(const HotKey& key) {
        return grabHotKey(key) ? HotKeyGrab::Taken : HotKeyGrab::HeldElsewhere;
    }

    // Tray icons, known by window and identifier. The display keeps every icon added until it
    // is removed, and docks it whenever a tray is there: a tray that starts later or restarts
    // gets it. add answers whether the icon is docked now (false while no tray runs, the icon
    // then waiting for one); adding a kept icon again updates it. modify and remove answer false
    // for an icon the display does not keep.
    virtual bool addTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) = 0;
    virtual bool modifyTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) = 0;
    virtual bool removeTrayIcon(WindowId id, unsigned trayId) = 0;
    // Whether a tray is there to dock icons now.
    virtual bool trayRuns() { return true; }

    // The pointer as last known (from the latest input), without asking the server.
    virtual Point pointer() = 0;
    virtual Rect screen() = 0;

    // The display's clock, and the wait for input: the next event, or nothing once the
    // deadline has passed or something else may need the program's attention. Without a
    // deadline it waits until input comes.
    virtual Millis now() = 0;
    virtual std::optional<InputEvent> nextInput(std::optional<Millis> deadline) = 0;

    // Where to ask what a window shows, for the length of a run; most displays show pixels alone.
    virtual void setLabelSource(LabelSource) {}
    // Where to ask for an open popup menu's model, for the length of a run.
    virtual void setMenuSource(MenuSource) {}
};

}  // namespace host
