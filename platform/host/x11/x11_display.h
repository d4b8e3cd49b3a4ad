// The display on an X server, through xcb.
//
// Start reading at nextInput (x11_display.cpp): it drains the events xcb has already read,
// turns each into InputEvents through one switch (handle), and only then blocks in poll() on
// the connection with the next timer's deadline, so an idle program never wakes. The other
// files each hold one concern: top_level_windows.cpp (the program's windows and their ICCCM
// and EWMH properties), window_search.cpp (other programs' windows), pointer_and_keys.cpp
// (input events), focus_and_grabs.cpp (activation, popup grabs, a window manager's caption drag),
// hot_keys (X grabs) and hot_key_routes.cpp (a grab, or the desktop's portal in a Wayland session),
// tray (XEmbed), keyboard_map, pixels, text_encoding, atoms, connection; tray_protocols.cpp chooses
// for each icon between XEmbed and a StatusNotifierItem (status_notifier_tray.h, on the D-Bus core
// in host/dbus/, whose descriptors and timeouts join the same poll).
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

namespace host::dbus {
class Bus;
class DesktopNotifications;
}
namespace host::portal {
class GlobalShortcuts;
class HotKeyService;
}

namespace host::x11 {

class Connection;
class HotKeys;
class KeyboardMap;
class Pixels;
class StatusNotifierTray;
class Tray;

class X11Display : public Display {
public:
    // programName becomes the instance part of every window's WM_CLASS. An empty displayName
    // means $DISPLAY.
    explicit X11Display(std::string programName, std::string displayName = {});
    ~X11Display() override;

    void windowCreated(WindowId id, const WindowInfo& info) override;
    void windowChanged(WindowId id, const WindowInfo& info) override;
    void windowDestroyed(WindowId id) override;
    void present(WindowId id, const Frame& frame) override;
    void setForeground(WindowId id) override;
    void grabInput(WindowId popup) override;
    bool dragByWindowManager(WindowId id, Point at, int button) override;
    bool foreignWindowExists(const std::string& className, const std::string& title) override;
    bool grabHotKey(const HotKey& key) override;
    void releaseHotKey(WindowId window, int id) override;
    bool addTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) override;
    bool modifyTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) override;
    bool removeTrayIcon(WindowId id, unsigned trayId) override;
    Point pointer() override { return pointer_; }
    Rect screen() override;
    Millis now() override;
    std::optional<InputEvent> nextInput(std::optional<Millis> deadline) override;
    void setLabelSource(LabelSource source) override { labelSource_ = std::move(source); }

    // The X windows behind a window and a tray icon (0: none), for tests and diagnostics.
    xcb_window_t xWindowOf(WindowId id) const;
    xcb_window_t trayIconWindowOf(WindowId id, unsigned trayId) const;
    // The display name as given or taken from $DISPLAY; empty before the first connection.
    std::string displayName() const;
    // The session bus, served from this display's wait; opened at the first call, nullptr when
    // there is none. What talks to desktop services over D-Bus shares it.
    dbus::Bus* sessionBus();
    // The icon's StatusNotifierItem bus name; empty while it docks through XEmbed or not at all.
    std::string statusNotifierItemOf(WindowId id, unsigned trayId) const;
    // In a Wayland session with no portal for global shortcuts, the hot keys are also offered on
    // the session bus under this name (portal/hot_key_service.h), for a key binding of the
    // desktop that runs bindCommand; the log names the command. Before the first hot key.
    void offerHotKeyService(std::string busName, std::string bindCommand);

    // readiness.cpp: the program is ready the first time it waits for input, when all it asked
    // for at its start has been answered. Then one line goes to the log (standard error), when
    // it asked for a hot key or a tray icon, and to this descriptor (a pipe), which is closed.
    void reportReadinessTo(int fd) { readinessFd_ = fd; }
    // Whether the line went out; else why the program ends, for the descriptor (main).
    bool readinessReported() const { return readinessReported_; }
    void reportEnd(int status, const std::string& why);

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

    // hot_key_routes.cpp: each hot key as an X grab or, in a Wayland session, through the portal
    // (or the desktop's own key binding where there is no portal)
    portal::GlobalShortcuts* hotKeyPortal();
    void offerHotKeysOnTheBus(dbus::Bus* bus, const std::string& whyNoPortal);
    void portalRefused(const HotKey& key, const std::string& why);
    bool grabUntilThePortalAnswers(const HotKey& key);
    void portalAnsweredLate(const HotKey& key, bool bound, const std::string& why);
    void emitHotKey(const HotKey& key);

    // tray_protocols.cpp: each icon through XEmbed or as a StatusNotifierItem
    StatusNotifierTray* statusNotifiers();
    void trayWatcherChanged(bool present);
    bool waitForInput(std::optional<Millis> deadline);

    // problem_notices.cpp: what leaves the program unable to work, in the log and as a desktop
    // notification, once per cause
    void problem(const std::string& cause, const std::string& summary, const std::string& text);
    void expectTrayIcon();
    void lowerToTrayNotice(std::optional<Millis>& wake) const;
    void checkTrayIconShown();

    // focus_and_grabs.cpp
    void handleFocus(const xcb_focus_in_event_t& event, bool in);
    void focus(TopLevel& window);
    void flushDeactivation();

    void emit(InputEvent event) { events_.push_back(event); }
    void reportReadiness();
    void noteHotKey(const HotKey& key, const std::string& route);

    std::string programName_;
    std::string requestedName_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<KeyboardMap> keyboard_;
    std::unique_ptr<HotKeys> hotKeys_;
    std::unique_ptr<Pixels> pixels_;
    std::unique_ptr<Tray> tray_;
    std::unique_ptr<dbus::Bus> bus_;
    bool busTried_ = false;
    std::unique_ptr<StatusNotifierTray> statusNotifiers_;
    LabelSource labelSource_;  // a menu's items for a tray host (StatusNotifierTray)
    std::unique_ptr<portal::GlobalShortcuts> portal_;
    bool portalTried_ = false;
    std::string hotKeyServiceName_, hotKeyBindCommand_;
    std::unique_ptr<portal::HotKeyService> hotKeyService_;
    std::map<std::pair<WindowId, unsigned>, TrayIcon> trayIcons_;  // every icon, whatever docks it
    std::unique_ptr<dbus::DesktopNotifications> notifications_;
    std::optional<Millis> trayNoticeAt_;  // when an icon still shown nowhere is a problem
    std::map<WindowId, TopLevel> windows_;
    std::deque<InputEvent> events_;
    std::deque<std::unique_ptr<xcb_generic_event_t, void (*)(void*)>> peeked_;  // read ahead (auto-repeat check)
    std::optional<WindowId> pendingDeactivation_;
    LastPress lastPress_;
    Point pointer_;
    Rect screenSize_;
    bool disconnected_ = false;
    int readinessFd_ = -1;
    bool readinessReported_ = false;
    std::string hotKeyState_, trayState_;  // as the readiness line says them; empty: never asked
    std::string foundWindow_;              // the last window of another program found
};

}  // namespace host::x11
