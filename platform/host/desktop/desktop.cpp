#include "host/desktop/desktop.h"

#include <utility>

#include "host/dbus/bus.h"
#include "host/dbus/desktop_notifications.h"
#include "host/desktop/status_notifier_route.h"
#include "host/portal/global_shortcuts.h"
#include "host/portal/hot_key_service.h"

namespace host::desktop {
namespace {

bool isPointerEvent(InputEvent::Kind kind) {
    using Kind = InputEvent::Kind;
    return kind == Kind::ButtonDown || kind == Kind::ButtonUp || kind == Kind::ButtonDoubleClick ||
           kind == Kind::PointerMove || kind == Kind::PointerLeave;
}

}  // namespace

Desktop::Desktop(Display& display, EventLoop& loop, std::string programName)
    : display_(display), loop_(loop), programName_(std::move(programName)) {
    readinessSource_ = loop_.add(EventLoop::Source{{}, {}, [this] {
                                                       if (!readinessReported_) reportReadiness();
                                                   }});
}

Desktop::~Desktop() {
    // The routes go before the bus they talk on, and nothing of ours stays in the loop.
    statusNotifiers_.reset();
    hotKeyService_.reset();
    portal_.reset();
    notifications_.reset();
    if (busSource_) loop_.remove(busSource_);
    loop_.remove(readinessSource_);
}

void Desktop::setMenuSource(MenuSource source) {
    menuSource_ = source;
    display_.setMenuSource(std::move(source));
}

// --- Windows: the display's, but for a menu the program opens for a tray host -----------------

void Desktop::windowCreated(WindowId id, const WindowInfo& info) {
    titles_[id] = info.title;
    // A menu the program opens for a StatusNotifierItem host is never shown on the display.
    if (statusNotifiers_ && statusNotifiers_->claimPopup(id, info)) return;
    display_.windowCreated(id, info);
}

void Desktop::windowChanged(WindowId id, const WindowInfo& info) {
    if (statusNotifiers_ && statusNotifiers_->mirrors(id)) return;
    auto known = titles_.find(id);
    if (known == titles_.end()) return windowCreated(id, info);
    known->second = info.title;
    display_.windowChanged(id, info);
}

void Desktop::windowDestroyed(WindowId id) {
    titles_.erase(id);
    if (statusNotifiers_ && statusNotifiers_->mirrors(id)) return statusNotifiers_->popupDestroyed(id);
    display_.windowDestroyed(id);
}

void Desktop::present(WindowId id, const Frame& frame) {
    if (statusNotifiers_ && statusNotifiers_->mirrors(id)) return statusNotifiers_->popupPresented(id);
    display_.present(id, frame);
}

void Desktop::grabInput(WindowId popup) {
    if (popup && statusNotifiers_ && statusNotifiers_->mirrors(popup)) return;
    display_.grabInput(popup);
}

bool Desktop::foreignWindowExists(const std::string& className, const std::string& title) {
    const bool found = display_.foreignWindowExists(className, title);
    if (found) foundWindow_ = "\"" + title + "\" (" + className + ")";
    return found;
}

// --- The wait ---------------------------------------------------------------------------------

std::optional<Millis> Desktop::nextDeadline() const {
    std::optional<Millis> at = trayNoticeAt_;
    if (statusNotifiers_)
        if (std::optional<Millis> menu = statusNotifiers_->deadline()) at = at ? std::min(*at, *menu) : *menu;
    return at;
}

void Desktop::deadlinesDue() {
    if (statusNotifiers_) statusNotifiers_->deadlinePassed(now());
    checkTrayIconShown();
}

// What the routes made comes first; then the display's input, waited for with the routes' own
// deadlines too. A display that does not wait in the loop itself (the memory display) has the
// loop looked at first, so the bus is served there as well.
std::optional<InputEvent> Desktop::nextInput(std::optional<Millis> deadline) {
    if (events_.empty()) {
        loop_.waitOnce(EventLoop::steadyMillis());
        deadlinesDue();
    }
    if (!events_.empty()) {
        InputEvent event = events_.front();
        events_.pop_front();
        return event;
    }
    std::optional<Millis> wake = deadline;
    if (std::optional<Millis> routes = nextDeadline()) wake = wake ? std::min(*wake, *routes) : *routes;
    std::optional<InputEvent> event = display_.nextInput(wake);
    if (event && event->kind() == InputEvent::Kind::Disconnected) disconnected_ = true;
    deadlinesDue();
    if (event) {
        if (isPointerEvent(event->kind())) hostPointer_.reset();
        return event;
    }
    if (!events_.empty()) {
        InputEvent made = events_.front();
        events_.pop_front();
        return made;
    }
    return std::nullopt;
}

}  // namespace host::desktop
