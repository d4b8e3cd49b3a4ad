// Each tray icon docks one way: as a StatusNotifierItem while a StatusNotifierWatcher is on the
// session bus, else through XEmbed. The display keeps every icon itself, so when the watcher
// comes or goes the icons move across, and a host that shows XEmbed icons as items of its own
// (KDE's proxy) never shows ours twice.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "host/dbus/bus.h"
#include "host/x11/connection.h"
#include "host/x11/status_notifier_tray.h"
#include "host/x11/text_encoding.h"
#include "host/x11/tray.h"
#include "host/x11/x11_display.h"

namespace host::x11 {

dbus::Bus* X11Display::sessionBus() {
    if (!std::exchange(busTried_, true)) {
        bus_ = dbus::Bus::session();
        if (bus_) bus_->peers().setProgramName(programName_);
    }
    return bus_.get();
}

StatusNotifierTray* X11Display::statusNotifiers() {
    if (statusNotifiers_ || !sessionBus()) return statusNotifiers_.get();
    StatusNotifierTray::Hooks hooks;
    hooks.emit = [this](const InputEvent& e) {
        if (e.onTrayIcon()) pointer_ = e.at();  // where the host says the click was
        emit(e);
    };
    hooks.titleOf = [this](WindowId id) {
        const TopLevel* window = find(id);
        return window ? window->info.title : std::string();
    };
    hooks.pointer = [this] { return pointer_; };
    hooks.watcherChanged = [this](bool present) { trayWatcherChanged(present); };
    hooks.labelsOf = [this](WindowId id) { return labelSource_ ? labelSource_(id) : std::vector<Label>{}; };
    statusNotifiers_ = std::make_unique<StatusNotifierTray>(programName_, *bus_, std::move(hooks));
    return statusNotifiers_.get();
}

std::string X11Display::statusNotifierItemOf(WindowId id, unsigned trayId) const {
    return statusNotifiers_ ? statusNotifiers_->itemName(id, trayId) : std::string();
}

void X11Display::trayWatcherChanged(bool present) {
    for (const auto& [key, icon] : trayIcons_) {
        if (present) {
            tray_->remove(key.first, key.second);
            statusNotifiers_->add(key.first, key.second, icon);
        } else {
            statusNotifiers_->remove(key.first, key.second);
            if (!tray_->add(key.first, key.second, icon)) expectTrayIcon();
        }
    }
    if (usable()) xcb_flush(connection_->get());
}

bool X11Display::addTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) {
    connection();
    if (!usable()) return false;
    trayIcons_[{id, trayId}] = icon;
    StatusNotifierTray* items = statusNotifiers();
    if (items && items->watcherPresent()) {
        const bool added = items->add(id, trayId, icon);
        trayState_ = added ? "StatusNotifierItem" : "none (the StatusNotifierItem was refused)";
        return added;
    }
    const bool docking = tray_->add(id, trayId, icon);
    trayState_ = docking ? "XEmbed" : "none yet (no tray on the display; XEmbed when one starts)";
    if (!docking) expectTrayIcon();  // no tray now: one may come in a moment
    return docking;
}

bool X11Display::modifyTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) {
    auto kept = trayIcons_.find({id, trayId});
    if (!usable() || kept == trayIcons_.end()) return false;
    kept->second = icon;
    if (statusNotifiers_ && statusNotifiers_->watcherPresent()) return statusNotifiers_->add(id, trayId, icon);
    return tray_->modify(id, trayId, icon);
}

bool X11Display::removeTrayIcon(WindowId id, unsigned trayId) {
    if (!usable() || !trayIcons_.erase({id, trayId})) return false;
    if (statusNotifiers_) statusNotifiers_->remove(id, trayId);
    tray_->remove(id, trayId);
    return true;
}

// One poll for the X connection, the session bus and the items' connections, until the
// deadline or the earliest timeout any of them armed. True when the X connection has something.
bool X11Display::waitForInput(std::optional<Millis> deadline) {
    std::vector<pollfd> fds{pollfd{xcb_get_file_descriptor(connection_->get()), POLLIN, 0}};
    std::optional<Millis> wake = deadline;
    if (bus_) bus_->prepareWait(fds, wake);
    if (statusNotifiers_) statusNotifiers_->prepareWait(fds, wake);
    lowerToTrayNotice(wake);
    const int timeout = wake ? int(std::clamp<Millis>(*wake - now(), 0, 1 << 30)) : -1;
    if (poll(fds.data(), fds.size(), timeout) < 0) {
        if (errno != EINTR) return true;  // let the next read find out what went wrong
        return false;
    }
    if (bus_) bus_->afterWait(fds);
    if (statusNotifiers_) statusNotifiers_->afterWait(fds);
    checkTrayIconShown();
    return fds[0].revents != 0;
}

}  // namespace host::x11
