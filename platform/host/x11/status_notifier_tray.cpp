#include "host/x11/status_notifier_tray.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "host/x11/text_encoding.h"

namespace host::x11 {
namespace {

constexpr Millis kMenuMillis = 3000;  // how long a program may take to open its menu
constexpr unsigned kVkEscape = 0x1B;
constexpr const char* kMenuClass = "#32768";

}  // namespace

StatusNotifierTray::StatusNotifierTray(std::string programName, dbus::Bus& bus, Hooks hooks)
    : programName_(std::move(programName)), bus_(bus), hooks_(std::move(hooks)) {
    watch_ = bus_.watchName(dbus::kWatcherName, [this](const std::string& owner) { watcherOwnerChanged(owner); });
    watcherOwner_ = bus_.nameOwner(dbus::kWatcherName);
    present_ = !watcherOwner_.empty();
}

StatusNotifierTray::~StatusNotifierTray() {
    if (bus_.connected()) bus_.unsubscribe(watch_);
}

void StatusNotifierTray::setPresent(bool present) {
    if (present == present_) return;
    // Stored before the hook runs, so that a hook asking watcherPresent() gets the new answer.
    present_ = present;
    if (hooks_.watcherChanged) hooks_.watcherChanged(present);
}

// A new watcher (or none) is asked afresh, whatever the one before did.
void StatusNotifierTray::watcherOwnerChanged(const std::string& owner) {
    watcherOwner_ = owner;
    if (owner != refusedOwner_) refusedOwner_.clear();
    setPresent(!owner.empty() && refusedOwner_.empty());
}

// Comes from an item's own connection, in its dispatch: the move to XEmbed, which ends the
// items, waits until afterWait is done with them.
void StatusNotifierTray::registrationAnswered(bool taken, const std::string& why) {
    if (taken || !present_ || !refusedOwner_.empty()) return;
    refusedOwner_ = watcherOwner_;
    fallbackDue_ = true;
    std::fprintf(stderr,
                 "%s: the StatusNotifierWatcher on the session bus did not take the tray icon (%s); the icon docks in "
                 "the system tray (XEmbed) instead where there is one, until another watcher comes\n",
                 programName_.c_str(), why.c_str());
}

void StatusNotifierTray::fallBackIfDue() {
    if (std::exchange(fallbackDue_, false)) setPresent(false);
}

// The pointer goes into icons_, so it must not be kept across anything that adds or removes an
// icon.
StatusNotifierTray::Icon* StatusNotifierTray::find(WindowId owner, unsigned id) {
    auto it = std::find_if(icons_.begin(), icons_.end(), [&](const Icon& i) { return i.owner == owner && i.id == id; });
    return it == icons_.end() ? nullptr : &*it;
}

std::string StatusNotifierTray::itemName(WindowId owner, unsigned id) const {
    auto* icon = const_cast<StatusNotifierTray*>(this)->find(owner, id);
    return icon ? icon->item->name() : std::string();
}

dbus::StatusNotifierItem::Look StatusNotifierTray::lookOf(WindowId owner, const TrayIcon& icon) const {
    dbus::StatusNotifierItem::Look look;
    look.id = programName_;
    look.tip = icon.tip;  // the programs' text is UTF-8
    look.title = hooks_.titleOf ? hooks_.titleOf(owner) : std::string();
    // Without a window title the tip serves, and without a tip the program's name.
    if (look.title.empty()) look.title = look.tip.empty() ? programName_ : look.tip;
    look.images = icon.images;
    return look;
}

bool StatusNotifierTray::add(WindowId owner, unsigned id, const TrayIcon& icon) {
    if (Icon* kept = find(owner, id)) {
        kept->item->setLook(lookOf(owner, icon));
        return true;
    }
    std::string why;
    std::unique_ptr<dbus::Bus> bus = dbus::Bus::session(&why);
    if (!bus) {
        std::fprintf(stderr, "%s: the tray icon cannot reach the session bus: %s\n", programName_.c_str(), why.c_str());
        return false;
    }
    bus->peers().setProgramName(programName_);
    auto item = std::make_unique<dbus::StatusNotifierItem>(
        std::move(bus), nextNumber_++, lookOf(owner, icon),
        [this, owner, id](int button, Point at) { click(owner, id, button, at); },
        dbus::DBusMenu::Source{[this, owner, id] { want(owner, id, -1); },
                               [this, owner, id](int index) { want(owner, id, index); }});
    if (!item->ownsName()) return false;
    item->registerWithWatcher([this](bool taken, const std::string& why) { registrationAnswered(taken, why); });
    icons_.push_back(Icon{owner, id, std::move(item)});
    return true;
}

bool StatusNotifierTray::remove(WindowId owner, unsigned id) {
    auto it = std::find_if(icons_.begin(), icons_.end(), [&](const Icon& i) { return i.owner == owner && i.id == id; });
    if (it == icons_.end()) return false;
    icons_.erase(it);
    // Requests for it not yet made go with it; one under way finishes with its popup.
    std::erase_if(requests_, [&](const MenuRequest& r) { return r.owner == owner && r.id == id && !r.deadline; });
    return true;
}

// Going through remove() also drops each icon's requests that have not started.
void StatusNotifierTray::removeAll() {
    while (!icons_.empty()) remove(icons_.front().owner, icons_.front().id);
}

// --- Clicks the program takes for the user's ---------------------------------------------------

void StatusNotifierTray::click(WindowId owner, unsigned id, int button, Point at, WindowId window) {
    if (at == Point{} && hooks_.pointer) at = hooks_.pointer();  // hosts that give no point
    // Inside the program's popup, or on the icon.
    const InputEvent down =
        InputEvent::buttonDown(button, at, window ? PointerTarget(window) : PointerTarget(TrayIconRef{owner, id}));
    hooks_.emit(down);
    hooks_.emit(down.released());
}

void StatusNotifierTray::key(WindowId window, unsigned vk) {
    const InputEvent down = InputEvent::keyDown(vk, 0, window);
    hooks_.emit(down);
    hooks_.emit(down.released());
}

void StatusNotifierTray::want(WindowId owner, unsigned id, int chosen) {
    requests_.push_back(MenuRequest{owner, id, chosen, std::nullopt});
    // If others are waiting, finishRequest() gets to this one in its turn.
    if (requests_.size() == 1) startNext();
}

void StatusNotifierTray::startNext() {
    while (!requests_.empty()) {
        MenuRequest& r = requests_.front();
        // The icon may have gone while its request waited.
        if (!find(r.owner, r.id)) {
            requests_.pop_front();
            continue;
        }
        // Set before the click goes out: claimPopup() accepts a popup only when the front request
        // has a deadline, and remove() keeps such a request.
        r.deadline = dbus::monotonicMillis() + kMenuMillis;
        click(r.owner, r.id, 3, {});
        return;
    }
}

void StatusNotifierTray::finishRequest() {
    if (!requests_.empty()) {
        const MenuRequest done = requests_.front();
        requests_.pop_front();
        // A choice is carried out once the program's menu has closed on it.
        if (Icon* icon = find(done.owner, done.id); icon && done.chosen >= 0) icon->item->menu().choiceMade();
    }
    // Cleared before startNext(), since claimPopup() refuses every popup while mirrored_ is set.
    mirrored_ = 0;
    acted_ = false;
    startNext();
}

bool StatusNotifierTray::claimPopup(WindowId window, const WindowInfo& info) {
    // Popups the program opens with no request under way are left alone, and so is a second one
    // while the first is mirrored.
    if (requests_.empty() || !requests_.front().deadline || mirrored_) return false;
    if (info.role != WindowRole::PopupMenu || info.className != kMenuClass) return false;
    mirrored_ = window;
    return true;
}

void StatusNotifierTray::popupPresented(WindowId window) {
    if (!mirrors(window) || acted_ || requests_.empty()) return;
    std::vector<dbus::MenuEntry> entries;
    std::vector<Rect> places;
    for (const Label& label : hooks_.labelsOf(window)) {
        // Separators are counted too, so positions agree with the index a host sends back: in
        // Open, separator, Exit, index 2 is Exit. Labels of other roles take no index.
        if (label.role != "menuitem" && label.role != "separator") continue;
        entries.push_back({label.text, label.enabled, label.role == "separator"});
        places.push_back(label.rect);
    }
    if (entries.empty()) return;  // not drawn yet
    // Set before any input is sent, so a popup presented again gets no second Escape or click.
    acted_ = true;
    const MenuRequest& r = requests_.front();
    Icon* icon = find(r.owner, r.id);
    // Either only the items were wanted, or the icon was removed after its click. The popup is
    // closed without a choice in both cases.
    if (r.chosen < 0 || !icon) {
        if (icon) icon->item->menu().update(entries);
        return key(window, kVkEscape);
    }
    const std::size_t chosen = std::size_t(r.chosen);
    if (chosen >= entries.size() || entries[chosen].separator || !entries[chosen].enabled)
        return key(window, kVkEscape);  // the menu changed under the host: nothing is chosen
    click(r.owner, r.id, 1, places[chosen].centre(), window);
}

void StatusNotifierTray::popupDestroyed(WindowId window) {
    // Whether Escape, a choice or the program itself closed the popup, its end is what completes
    // the request.
    if (mirrors(window)) finishRequest();
}

void StatusNotifierTray::prepareWait(std::vector<pollfd>& fds, std::optional<Millis>& deadline) {
    for (Icon& icon : icons_) icon.item->bus().prepareWait(fds, deadline);
    // The caller's deadline is only ever brought forward: with a click made at 10000 the menu is
    // due at 13000, so 20000 becomes 13000 and 12500 stays. Once a popup is mirrored there is no
    // time limit.
    if (!requests_.empty() && requests_.front().deadline && !mirrored_) {
        const Millis at = *requests_.front().deadline;
        deadline = deadline ? std::min(*deadline, at) : at;
    }
}

void StatusNotifierTray::afterWait(const std::vector<pollfd>& fds) {
    // An item's handler may remove icons (a click that ends in NIM_DELETE comes later, through
    // the program; but a watcher leaving does at once): walk a list of names.
    std::vector<std::pair<WindowId, unsigned>> keys;
    for (const Icon& icon : icons_) keys.emplace_back(icon.owner, icon.id);
    for (const auto& [owner, id] : keys)
        if (Icon* icon = find(owner, id)) icon->item->bus().afterWait(fds);
    if (!bus_.connected()) setPresent(false);  // the session bus itself went away
    fallBackIfDue();
    // A program that never opened its menu: the hosts get what is known.
    if (!requests_.empty() && requests_.front().deadline && !mirrored_ &&
        dbus::monotonicMillis() >= *requests_.front().deadline) {
        const MenuRequest r = requests_.front();
        if (Icon* icon = find(r.owner, r.id); icon && r.chosen < 0) icon->item->menu().unavailable();
        finishRequest();
    }
}

}  // namespace host::x11
