// Problems met after start that leave the program unable to do its work (its hot key held by
// another program or refused by the portal; its icon shown by no tray): each in the log and, where
// the desktop runs a notification server, as a desktop notification, once per cause. A program's
// own message boxes are untouched: these come from the desktop layer.
#include <cstdio>

#include "host/dbus/bus.h"
#include "host/dbus/desktop_notifications.h"
#include "host/desktop/desktop.h"
#include "host/desktop/status_notifier_route.h"

namespace host::desktop {
namespace {

// A panel started with the session may come a moment after the program: only an icon still
// shown nowhere after this long is a problem.
constexpr Millis kTrayNoticeMillis = 5000;

}  // namespace

void Desktop::problem(const std::string& cause, const std::string& summary, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", programName_.c_str(), text.c_str());
    if (!notifications_) {
        dbus::Bus* bus = sessionBus();
        if (!bus) return;
        notifications_ = std::make_unique<dbus::DesktopNotifications>(*bus, programName_);
    }
    notifications_->tell(cause, programName_ + ": " + summary, text);
}

// Armed only while an icon finds no tray: an icon that docks arms nothing, so a program at rest
// never wakes for it.
void Desktop::expectTrayIcon() {
    if (!trayNoticeAt_) trayNoticeAt_ = now() + kTrayNoticeMillis;
}

void Desktop::checkTrayIconShown() {
    if (!trayNoticeAt_ || now() < *trayNoticeAt_) return;
    trayNoticeAt_.reset();
    if (trayIcons_.empty() || disconnected_) return;
    if (trayRuns()) return;
    problem("tray", "its icon shows nowhere",
            "no system tray and no StatusNotifierWatcher shows its icon, so its menu cannot be reached; it docks as soon "
            "as a tray (a panel's notification area) starts");
}

}  // namespace host::desktop
