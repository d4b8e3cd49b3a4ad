#include "host/memory/memory_display.h"

#include <algorithm>

#include "host/text.h"

namespace host {

namespace {
// A program that keeps waking on its timers with nothing left to script is taken to be idle
// for good; the run ends rather than spinning the virtual clock forever.
constexpr int maxIdleWakeups = 10000;
}  // namespace

void MemoryDisplay::addForeignWindow(std::string className, std::string title) {
    foreign_.push_back({std::move(className), std::move(title)});
}

void MemoryDisplay::holdHotKeyElsewhere(unsigned modifiers, unsigned vk) {
    heldElsewhere_.insert({modifiers, vk});
}

// Goes from the bottom of the stack to the top, which is why the searches below walk the result
// backwards. The pointers lead into windows_ and must not be kept once a window is destroyed.
std::vector<const MemoryDisplay::WindowView*> MemoryDisplay::visibleWindows() const {
    std::vector<const WindowView*> shown;
    for (auto id : order_) {
        const auto& view = windows_.at(id);
        if (view.info.visible) shown.push_back(&view);
    }
    return shown;
}

const MemoryDisplay::WindowView* MemoryDisplay::window(WindowId id) const {
    auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : &found->second;
}

const MemoryDisplay::WindowView* MemoryDisplay::topmostVisible() const {
    auto shown = visibleWindows();
    return shown.empty() ? nullptr : shown.back();
}

// When several visible windows share the title, the uppermost wins.
const MemoryDisplay::WindowView* MemoryDisplay::findVisible(const std::string& title) const {
    auto shown = visibleWindows();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if ((*it)->info.title == title) return *it;
    }
    return nullptr;
}

bool MemoryDisplay::hotKeyGrabbed(unsigned modifiers, unsigned vk) const { return grabbed(modifiers, vk).has_value(); }

std::optional<HotKey> MemoryDisplay::grabbed(unsigned modifiers, unsigned vk) const {
    for (const HotKey& key : grabs_)
        if (key.modifiers == modifiers && key.vk == vk) return key;
    return std::nullopt;
}

std::vector<Label> MemoryDisplay::labelsOf(WindowId id) const {
    return labelSource_ ? labelSource_(id) : std::vector<Label>{};
}

std::optional<Label> MemoryDisplay::findLabel(const std::string& text, const std::string& role) const {
    auto shown = visibleWindows();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        for (const auto& label : labelsOf((*it)->id)) {
            if (label.text == text && (role.empty() || label.role == role)) return label;
        }
    }
    return std::nullopt;
}

// Rectangles exclude their right and bottom edges, so of two windows side by side only one is hit.
// 0 means the point is on none of the program's visible windows.
WindowId MemoryDisplay::windowAt(Point p) const {
    auto shown = visibleWindows();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->info.rect.contains(p)) return (*it)->id;
    return 0;
}

void MemoryDisplay::windowCreated(WindowId id, const WindowInfo& info) {
    windows_[id] = WindowView{id, info, {}, false};
    order_.push_back(id);
}

void MemoryDisplay::windowChanged(WindowId id, const WindowInfo& info) {
    auto found = windows_.find(id);
    if (found == windows_.end()) return;
    // Compared before the info is overwritten, as the old visibility is lost after that. Only a
    // change from hidden to visible raises the window; other changes keep its place.
    bool raised = info.visible && !found->second.info.visible;
    found->second.info = info;
    if (raised) {
        std::erase(order_, id);
        order_.push_back(id);
    }
}

void MemoryDisplay::windowDestroyed(WindowId id) {
    windows_.erase(id);
    std::erase(order_, id);
    // Neither the foreground nor the input grab may go on naming a window that is gone. Hot keys
    // and tray icons stay until they are released or removed by their own calls.
    if (foreground_ == id) foreground_.reset();
    if (inputGrab_ == id) inputGrab_ = 0;
}

void MemoryDisplay::present(WindowId id, const Frame& frame) {
    auto found = windows_.find(id);
    if (found == windows_.end()) return;
    found->second.frame = frame;
    found->second.presented = true;
}

bool MemoryDisplay::foreignWindowExists(const std::string& className, const std::string& title) {
    return std::any_of(foreign_.begin(), foreign_.end(), [&](const ForeignWindow& w) {
        return equalIgnoringCase(w.className, className) && equalIgnoringCase(w.title, title);
    });
}

bool MemoryDisplay::grabHotKey(const HotKey& key) { return grabHotKeyFor(key) == HotKeyGrab::Taken; }

HotKeyGrab MemoryDisplay::grabHotKeyFor(const HotKey& key) {
    if (heldElsewhere_.count({key.modifiers, key.vk})) return HotKeyGrab::HeldElsewhere;
    if (grabbed(key.modifiers, key.vk)) return HotKeyGrab::AlreadyOurs;
    grabs_.push_back(key);
    return HotKeyGrab::Taken;
}

// Window and identifier must both match; when nothing does, the call has no effect.
void MemoryDisplay::releaseHotKey(WindowId window, int id) {
    std::erase_if(grabs_, [&](const HotKey& key) { return key.window == window && key.id == id; });
}

bool MemoryDisplay::addTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) {
    auto same = [&](const TrayView& t) { return t.window == id && t.id == trayId; };
    if (auto kept = std::find_if(tray_.begin(), tray_.end(), same); kept != tray_.end())
        kept->icon = icon;
    else
        tray_.push_back({id, trayId, icon});
    // The icon is kept either way; the answer only tells whether a tray is there to show it.
    return trayPresent_;
}

bool MemoryDisplay::modifyTrayIcon(WindowId id, unsigned trayId, const TrayIcon& icon) {
    for (auto& t : tray_) {
        if (t.window == id && t.id == trayId) {
            t.icon = icon;
            return true;
        }
    }
    return false;
}

bool MemoryDisplay::removeTrayIcon(WindowId id, unsigned trayId) {
    return std::erase_if(tray_, [&](const TrayView& t) { return t.window == id && t.id == trayId; }) != 0;
}

std::optional<InputEvent> MemoryDisplay::nextInput(std::optional<Millis> deadline) {
    for (;;) {
        if (!input_.empty()) {
            InputEvent event = input_.front();
            input_.pop_front();
            // Pointer events name the window under the pointer when they happen, as a server does.
            if (event.isPointer() && !event.onTrayIcon() && !event.window()) event = event.hitting(windowAt(event.at()));
            idleWakeups_ = 0;
            return event;
        }
        // A poll takes what is already there and starts no step.
        if (deadline && *deadline <= now_) return std::nullopt;
        if (script_.empty()) {
            if (!deadline) throw ScriptExhausted("the program waits for input and the script is done");
            if (++idleWakeups_ > maxIdleWakeups)
                throw ScriptExhausted("the program keeps waking on timers and the script is done");
            now_ = *deadline;
            return std::nullopt;
        }
        ScriptStep& next = script_.front();
        if (next.at && deadline && *next.at > *deadline) {
            now_ = *deadline;
            return std::nullopt;
        }
        if (next.at && *next.at > now_) now_ = *next.at;
        ScriptStep step = std::move(next);
        script_.pop_front();
        ++stepsTaken_;
        idleWakeups_ = 0;
        step.action(*this);
        // A step may have changed the program's state without input (posted a message, say):
        // the program looks at its queue again before it waits once more.
        if (input_.empty()) return std::nullopt;
    }
}

}  // namespace host
