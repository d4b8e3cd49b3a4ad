// The desktop layer: the routes a program's tray icons and hot keys take, chosen above the
// displays by what the desktop offers, and changed when that changes. Start reading here.
//
// A Desktop is the Display win32 sees. It stands in front of a display (X11, or the memory
// display in tests), passes windows, pixels and input through, and takes the features that a
// desktop may offer by other protocols than the display's own:
//
//   tray icon   XEmbed, through the display         (tray_routes.cpp: the choice and its changes)
//               a StatusNotifierItem with dbusmenu  (status_notifier_route.h)
//   hot key     the display's grab                  (hot_key_routes.cpp: the choice and its changes)
//               the desktop's GlobalShortcuts portal (host/portal/global_shortcuts.h)
//               the launcher's own bus service      (hot_key_service_route.cpp)
//
// One route at a time per feature: an icon is an item while a StatusNotifierWatcher takes it
// (it moves to XEmbed when the watcher leaves or refuses it, and back when one comes); a key goes
// to the portal in a Wayland session (as a grab meanwhile when the portal answers late), else it
// is the display's grab. The session bus, its watches and timeouts, wait in the program's event
// loop beside the display's own descriptors; every deadline here is on the display's clock, so
// the memory desktop's virtual clock reaches them. What leaves the program unable to work is
// told in the log and as a desktop notification (problem_notices.cpp); once everything asked for
// at the start has been answered, one readiness line says which routes were taken (readiness.cpp).
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/display.h"
#include "host/event_loop.h"

namespace host::dbus {
class Bus;
class DesktopNotifications;
}  // namespace host::dbus
namespace host::portal {
class GlobalShortcuts;
class HotKeyService;
}  // namespace host::portal

namespace host::desktop {

class StatusNotifierRoute;

class Desktop : public Display {
public:
    // The display and the loop outlive the desktop. programName names the program in the log,
    // in notifications and to the bus.
    Desktop(Display& display, EventLoop& loop, std::string programName);
    ~Desktop() override;

    // The display's alone.
    void setForeground(WindowId id) override { display_.setForeground(id); }
    bool dragByWindowManager(WindowId id, Point at, int button) override {
        return display_.dragByWindowManager(id, at, button);
    }
    Rect screen() override { return display_.screen(); }
    Millis now() override { return display_.now(); }

    // Windows go to the display, but for a popup menu the program opens for a tray host.
    void windowCreated(WindowId id, const WindowInfo& info) override;
    void windowChanged(WindowId id, const WindowInfo& info) override;
    void windowDestroyed(WindowId id) override;
    void present(WindowId id, const Frame& frame) override;
    void grabInput(WindowId popup) override;
    // Noted for the readiness line.
    bool foreignWindowExists(const std::string& className, const std::string& title) override;

    // Each hot key by its route (hot_key_routes.cpp).
    bool grabHotKey(const HotKey& key) override { return grabHotKeyFor(key) == HotKeyGrab::Taken; }
    HotKeyGrab grabHotKeyFor(const HotKey& key) override;
    void releaseHotKey(WindowId window, int id) override;
    // Each tray icon by its route (tray_routes.cpp).
    bool addTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) override;
    bool modifyTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) override;
    bool removeTrayIcon(WindowId id, unsigned trayId) override;
    bool trayRuns() override;

    // The display's input and what the routes made (a host's click, the portal's key).
    Point pointer() override { return hostPointer_ ? *hostPointer_ : display_.pointer(); }
    std::optional<InputEvent> nextInput(std::optional<Millis> deadline) override;
    void setLabelSource(LabelSource source) override { display_.setLabelSource(std::move(source)); }
    void setMenuSource(MenuSource source) override;

    // The session bus, waiting in the loop; opened at the first call, nullptr when there is none.
    // What talks to desktop services over D-Bus shares it.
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
    void emit(const InputEvent& event) { events_.push_back(event); }
    std::optional<Millis> nextDeadline() const;
    void deadlinesDue();

    // tray_routes.cpp
    StatusNotifierRoute* statusNotifiers();
    void trayWatcherChanged(bool present);

    // hot_key_routes.cpp
    portal::GlobalShortcuts* hotKeyPortal();
    HotKeyGrab grabByTheDisplay(const HotKey& key);
    void portalRefused(const HotKey& key, const std::string& why);
    HotKeyGrab grabUntilThePortalAnswers(const HotKey& key);
    void portalAnsweredLate(const HotKey& key, bool bound, const std::string& why);
    void emitHotKey(const HotKey& key);
    // hot_key_service_route.cpp
    void offerHotKeysOnTheBus(dbus::Bus* bus, const std::string& whyNoPortal);
    std::optional<HotKey> heldKey(unsigned modifiers, unsigned vk) const;

    // problem_notices.cpp
    void problem(const std::string& cause, const std::string& summary, const std::string& text);
    void expectTrayIcon();
    void checkTrayIconShown();

    // readiness.cpp
    void reportReadiness();
    void noteHotKey(const HotKey& key, const std::string& route);

    Display& display_;
    EventLoop& loop_;
    std::string programName_;
    std::unique_ptr<dbus::Bus> bus_;
    bool busTried_ = false;
    int busSource_ = 0;
    int readinessSource_ = 0;
    std::unique_ptr<StatusNotifierRoute> statusNotifiers_;
    MenuSource menuSource_;  // the program's open popup menus, for the StatusNotifierItem route
    std::unique_ptr<portal::GlobalShortcuts> portal_;
    bool portalTried_ = false;
    std::string hotKeyServiceName_, hotKeyBindCommand_;
    std::unique_ptr<portal::HotKeyService> hotKeyService_;
    std::vector<HotKey> grabbed_;  // the keys the display grabbed for us, which the bus service hands in
    std::map<std::pair<WindowId, unsigned>, TrayIcon> trayIcons_;  // every icon, whatever docks it
    std::map<WindowId, std::string> titles_;                       // every window's, for an item's title
    std::unique_ptr<dbus::DesktopNotifications> notifications_;
    std::optional<Millis> trayNoticeAt_;  // when an icon still shown nowhere is a problem
    std::deque<InputEvent> events_;       // input the routes made (a host's click, a portal's key)
    std::optional<Point> hostPointer_;    // where a host said its click was, until the display's next input
    bool disconnected_ = false;
    int readinessFd_ = -1;
    bool readinessReported_ = false;
    std::string hotKeyState_, trayState_;  // as the readiness line says them; empty: never asked
    std::string foundWindow_;              // the last window of another program found
};

}  // namespace host::desktop
