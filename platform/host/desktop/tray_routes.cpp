// Each tray icon takes one route: a StatusNotifierItem while a StatusNotifierWatcher on the
// session bus takes it, else XEmbed through the display. The desktop keeps every icon itself, so
// when the watcher comes, goes or refuses the item, the icons move across, and a host that shows
// XEmbed icons as items of its own (KDE's proxy) never shows ours twice.
#include <utility>

#include "host/dbus/bus.h"
#include "host/desktop/desktop.h"
#include "host/desktop/status_notifier_route.h"

namespace host::desktop {

dbus::Bus* Desktop::sessionBus() {
    if (!std::exchange(busTried_, true)) {
        bus_ = dbus::Bus::session();
        if (bus_) {
            bus_->peers().setProgramName(programName_);
            busSource_ = loop_.add(bus_->loopSource());
        }
    }
    return bus_.get();
}

StatusNotifierRoute* Desktop::statusNotifiers() {
    if (statusNotifiers_ || !sessionBus()) return statusNotifiers_.get();
    StatusNotifierRoute::Hooks hooks;
    hooks.emit = [this](const InputEvent& e) {
        if (e.onTrayIcon()) hostPointer_ = e.at();  // where the host says the click was
        emit(e);
    };
    hooks.titleOf = [this](WindowId id) {
        auto it = titles_.find(id);
        return it == titles_.end() ? std::string() : it->second;
    };
    hooks.pointer = [this] { return pointer(); };
    hooks.now = [this] { return now(); };
    hooks.watcherChanged = [this](bool present) { trayWatcherChanged(present); };
    hooks.menuOf = [this](WindowId id) { return menuSource_ ? menuSource_(id) : std::nullopt; };
    statusNotifiers_ = std::make_unique<StatusNotifierRoute>(programName_, *bus_, loop_, std::move(hooks));
    return statusNotifiers_.get();
}

std::string Desktop::statusNotifierItemOf(WindowId id, unsigned trayId) const {
    return statusNotifiers_ ? statusNotifiers_->itemName(id, trayId) : std::string();
}

void Desktop::trayWatcherChanged(bool present) {
    for (const auto& [key, icon] : trayIcons_) {
        if (present) {
            display_.removeTrayIcon(key.first, key.second);
            statusNotifiers_->add(key.first, key.second, icon);
        } else {
            statusNotifiers_->remove(key.first, key.second);
            if (!display_.addTrayIcon(key.first, key.second, icon)) expectTrayIcon();
        }
    }
}

bool Desktop::addTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) {
    trayIcons_[{id, trayId}] = icon;
    StatusNotifierRoute* items = statusNotifiers();
    if (items && items->watcherPresent()) {
        const bool added = items->add(id, trayId, icon);
        trayState_ = added ? "StatusNotifierItem" : "none (the StatusNotifierItem was refused)";
        return added;
    }
    const bool docking = display_.addTrayIcon(id, trayId, icon);
    trayState_ = docking ? "XEmbed" : "none yet (no tray on the display; XEmbed when one starts)";
    if (!docking) expectTrayIcon();  // no tray now: one may come in a moment
    return docking;
}

bool Desktop::modifyTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) {
    auto kept = trayIcons_.find({id, trayId});
    if (kept == trayIcons_.end()) return false;
    kept->second = icon;
    if (statusNotifiers_ && statusNotifiers_->watcherPresent()) return statusNotifiers_->add(id, trayId, icon);
    return display_.modifyTrayIcon(id, trayId, icon);
}

bool Desktop::removeTrayIcon(WindowId id, unsigned trayId) {
    if (!trayIcons_.erase({id, trayId})) return false;
    if (statusNotifiers_) statusNotifiers_->remove(id, trayId);
    display_.removeTrayIcon(id, trayId);
    return true;
}

bool Desktop::trayRuns() {
    return (statusNotifiers_ && statusNotifiers_->watcherPresent()) || display_.trayRuns();
}

}  // namespace host::desktop
