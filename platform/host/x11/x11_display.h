// The display on an X server, through xcb.
//
// Start reading at nextInput (x11_display.cpp): it drains the events xcb has already read,
// turns each into InputEvents through one switch (handle), and only then waits in the program's
// event loop (host/event_loop.h), where the connection is one source among the others, with the
// next timer's deadline, so an idle program never wakes. The other files each hold one concern:
// top_level_windows.cpp (the program's windows and their ICCCM and EWMH properties),
// window_search.cpp (other programs' windows), pointer_and_keys.cpp (input events),
// focus_and_grabs.cpp (activation, popup grabs, a window manager's caption drag), hot_keys (X
// grabs), tray (XEmbed docking), keyboard_map, pixels, text_encoding, atoms, connection.
//
// X alone: which route a tray icon or a hot key takes (this display, a StatusNotifierItem, the
// desktop's portal) is chosen above the displays, in host/desktop/.
//
// Nothing is loaded before it is needed: the connection opens at the first call that needs
// the server, the keyboard map at the first key or hot key, the graphics context at the first
// pixels.
#pragma once

#include <xcb/xcb.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/display.h"
#include "host/event_loop.h"

namespace host::x11 {

class Connection;
class HotKeys;
class KeyboardMap;
class Pixels;
class Tray;

class X11Display : public Display {
public:
    // programName becomes the instance part of every window's WM_CLASS. An empty displayName
    // means $DISPLAY. The connection waits in the loop, from its first call on.
    X11Display(EventLoop& loop, std::string programName, std::string displayName = {});
    ~X11Display() override;

    void windowCreated(WindowId id, const WindowInfo& info) override;
    void windowChanged(WindowId id, const WindowInfo& info) override;
    void windowDestroyed(WindowId id) override;
    void present(WindowId id, const Frame& frame) override;
    void setForeground(WindowId id) override;
    void grabInput(WindowId popup) override;
    bool dragByWindowManager(WindowId id, Point at, int button) override;
    bool foreignWindowExists(const std::string& className, const std::string& title) override;
    // tray_and_hot_keys.cpp: XEmbed docking, X grabs.
    bool addTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) override;
    bool modifyTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) override;
    bool removeTrayIcon(WindowId id, unsigned trayId) override;
    bool trayRuns() override;
    bool grabHotKey(const HotKey& key) override { return grabHotKeyFor(key) == HotKeyGrab::Taken; }
    HotKeyGrab grabHotKeyFor(const HotKey& key) override;
    void releaseHotKey(WindowId window, int id) override;
    Point pointer() override { return pointer_; }
    Rect screen() override;
    Millis now() override;
    std::optional<InputEvent> nextInput(std::optional<Millis> deadline) override;

    // The X windows behind a window and a tray icon (0: none), for tests and diagnostics.
    xcb_window_t xWindowOf(WindowId id) const;
    xcb_window_t trayIconWindowOf(WindowId id, unsigned trayId) const;
    // The display name as given or taken from $DISPLAY; empty before the first connection.
    std::string displayName() const;

private:
    struct TopLevel {
        WindowInfo info;
        xcb_window_t xid = 0;
        Image frame;
        bool viewable = false;      // mapped as the server says (MapNotify)
        bool iconic = false;        // as a window manager says (WM_STATE, _NET_WM_STATE)
        bool focusWanted = false;   // setForeground came before the window was viewable
    };
    struct LastPress {
        int button = 0;
        xcb_timestamp_t time = 0;
        Point at;
        xcb_window_t window = 0;
    };

    Connection& connection();
    bool connected() const { return connection_ != nullptr; }
    bool usable() const;
    TopLevel* find(WindowId id);
    TopLevel* findX(xcb_window_t xid);

    // top_level_windows.cpp
    void createXWindow(TopLevel& window);
    void writeProperties(TopLevel& window, const WindowInfo* before);
    void writeNetWmState(TopLevel& window);
    void place(TopLevel& window, Rect rect);
    void showOrHide(TopLevel& window, const WindowInfo* before);
    void repaint(TopLevel& window, Rect area);
    bool windowManagerRuns();
    bool windowManagerSupports(xcb_atom_t hint);

    // x11_display.cpp: one X event in, the InputEvents it makes out.
    void drainQueued();
    void handle(xcb_generic_event_t* event);
    void handleConfigure(const xcb_configure_notify_event_t& event);
    void handleClientMessage(const xcb_client_message_event_t& event);
    void handleProperty(const xcb_property_notify_event_t& event);
    void handleMap(xcb_window_t xid, bool mapped);

    // pointer_and_keys.cpp
    void handleKey(const xcb_key_press_event_t& event, bool press);
    bool isAutoRepeatRelease(const xcb_key_press_event_t& release);
    void handleButton(const xcb_button_press_event_t& event, bool press);
    void handleMotion(const xcb_motion_notify_event_t& event);
    void handleLeave(const xcb_leave_notify_event_t& event);
    InputEvent pointerEvent(InputEvent::Kind kind, xcb_window_t xid, Point at, int button = 0);
    WindowId windowAt(xcb_window_t xid, Point at);

    // focus_and_grabs.cpp
    void handleFocus(const xcb_focus_in_event_t& event, bool in);
    void focus(TopLevel& window);
    void flushDeactivation();

    void emit(InputEvent event) { events_.push_back(event); }

    EventLoop& loop_;
    int loopSource_ = 0;
    bool readable_ = false;  // the last wait found the connection readable
    std::string programName_;
    std::string requestedName_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<KeyboardMap> keyboard_;
    std::unique_ptr<HotKeys> hotKeys_;
    std::unique_ptr<Pixels> pixels_;
    std::unique_ptr<Tray> tray_;
    std::map<WindowId, TopLevel> windows_;
    std::deque<InputEvent> events_;
    std::deque<std::unique_ptr<xcb_generic_event_t, void (*)(void*)>> peeked_;  // read ahead (auto-repeat check)
    std::optional<WindowId> pendingDeactivation_;
    LastPress lastPress_;
    Point pointer_;
    Rect screenSize_;
    bool disconnected_ = false;
};

}  // namespace host::x11
