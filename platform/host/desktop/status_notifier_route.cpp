#include "host/dbus/protocol_names.h"
#include "host/desktop/status_notifier_route.h"

#include <algorithm>
#include <cstdio>
#include <utility>


namespace host::desktop {
namespace {

constexpr Millis kMenuMillis = 3000;  // how long a program may take to open its menu
constexpr unsigned kVkEscape = 0x1B;
constexpr const char* kMenuClass = "#32768";

}  // namespace

StatusNotifierRoute::StatusNotifierRoute(std::string programName, dbus::Bus& bus, EventLoop& loop, Hooks hooks)
    : programName_(std::move(programName)), bus_(bus), loop_(loop), hooks_(std::move(hooks)) {
    loopSource_ = loop_.add(EventLoop::Source{
        [this](std::vector<pollfd>& fds, std::optional<Millis>& wake) { prepareWait(fds, wake); },
        [this](const std::vector<pollfd>& fds) { afterWait(fds); }, {}});
    watch_ = bus_.watchName(dbus::names::kWatcher, [this](const std::string& owner) { watcherOwnerChanged(owner); });
    watcherOwner_ = bus_.nameOwner(dbus::names::kWatcher);
    present_ = !watcherOwner_.empty();
}

StatusNotifierRoute::~StatusNotifierRoute() {
    loop_.remove(loopSource_);
    if (bus_.connected()) bus_.unsubscribe(watch_);
}

void StatusNotifierRoute::setPresent(bool present) {
    if (present == present_) return;
    present_ = present;
    if (hooks_.watcherChanged) hooks_.watcherChanged(present);
}

// A new watcher (or none) is asked afresh, whatever the one before did.
void StatusNotifierRoute::watcherOwnerChanged(const std::string& owner) {
    watcherOwner_ = owner;
    if (owner != refusedOwner_) refusedOwner_.clear();
    setPresent(!owner.empty() && refusedOwner_.empty());
}

// Comes from an item's own connection, in its dispatch: the move to XEmbed, which ends the
// items, waits until afterWait is done with them.
void StatusNotifierRoute::registrationAnswered(bool taken, const std::string& why) {
    if (taken || !present_ || !refusedOwner_.empty()) return;
    refusedOwner_ = watcherOwner_;
    fallbackDue_ = true;
    std::fprintf(stderr,
                 "%s: the StatusNotifierWatcher on the session bus did not take the tray icon (%s); the icon docks in "
                 "the system tray (XEmbed) instead where there is one, until another watcher comes\n",
                 programName_.c_str(), why.c_str());
}

void StatusNotifierRoute::fallBackIfDue() {
    if (std::exchange(fallbackDue_, false)) setPresent(false);
}

StatusNotifierRoute::Icon* StatusNotifierRoute::find(WindowId owner, unsigned id) {
    auto it = std::find_if(icons_.begin(), icons_.end(), [&](const Icon& i) { return i.owner == owner && i.id == id; });
    return it == icons_.end() ? nullptr : &*it;
}

std::string StatusNotifierRoute::itemName(WindowId owner, unsigned id) const {
    auto* icon = const_cast<StatusNotifierRoute*>(this)->find(owner, id);
    return icon ? icon->item->name() : std::string();
}

dbus::StatusNotifierItem::Look StatusNotifierRoute::lookOf(WindowId owner, const TrayIcon& icon) const {
    dbus::StatusNotifierItem::Look look;
    look.id = programName_;
    look.tip = icon.tip;  // the programs' text is UTF-8
    look.title = hooks_.titleOf ? hooks_.titleOf(owner) : std::string();
    if (look.title.empty()) look.title = look.tip.empty() ? programName_ : look.tip;
    look.images = icon.images;
    return look;
}

bool StatusNotifierRoute::add(WindowId owner, unsigned id, const TrayIcon& icon) {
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
                               [this, owner, id](int index) { want(owner, id, index); }},
        hooks_.now);
    if (!item->ownsName()) return false;
    item->registerWithWatcher([this](bool taken, const std::string& why) { registrationAnswered(taken, why); });
    icons_.push_back(Icon{owner, id, std::move(item)});
    return true;
}

bool StatusNotifierRoute::remove(WindowId owner, unsigned id) {
    auto it = std::find_if(icons_.begin(), icons_.end(), [&](const Icon& i) { return i.owner == owner && i.id == id; });
    if (it == icons_.end()) return false;
    icons_.erase(it);
    // Requests for it not yet made go with it; one under way finishes with its popup.
    std::erase_if(requests_, [&](const MenuRequest& r) { return r.owner == owner && r.id == id && !r.deadline; });
    return true;
}

void StatusNotifierRoute::removeAll() {
    while (!icons_.empty()) remove(icons_.front().owner, icons_.front().id);
}

// --- Clicks the program takes for the user's ---------------------------------------------------

void StatusNotifierRoute::click(WindowId owner, unsigned id, int button, Point at, WindowId window) {
    if (at == Point{} && hooks_.pointer) at = hooks_.pointer();  // hosts that give no point
    // Inside the program's popup, or on the icon.
    const InputEvent down =
        InputEvent::buttonDown(button, at, window ? PointerTarget(window) : PointerTarget(TrayIconRef{owner, id}));
    hooks_.emit(down);
    hooks_.emit(down.released());
}

void StatusNotifierRoute::key(WindowId window, unsigned vk) {
    const InputEvent down = InputEvent::keyDown(vk, 0, window);
    hooks_.emit(down);
    hooks_.emit(down.released());
}

void StatusNotifierRoute::want(WindowId owner, unsigned id, int chosen) {
    requests_.push_back(MenuRequest{owner, id, chosen, std::nullopt});
    if (requests_.size() == 1) startNext();
}

void StatusNotifierRoute::startNext() {
    while (!requests_.empty()) {
        MenuRequest& r = requests_.front();
        if (!find(r.owner, r.id)) {
            requests_.pop_front();
            continue;
        }
        r.deadline = hooks_.now() + kMenuMillis;
        click(r.owner, r.id, 3, {});
        return;
    }
}

void StatusNotifierRoute::finishRequest() {
    if (!requests_.empty()) {
        const MenuRequest done = requests_.front();
        requests_.pop_front();
        // A choice is carried out once the program's menu has closed on it.
        if (Icon* icon = find(done.owner, done.id); icon && done.chosen >= 0) icon->item->menu().choiceMade();
    }
    mirrored_ = 0;
    acted_ = false;
    startNext();
}

bool StatusNotifierRoute::claimPopup(WindowId window, const WindowInfo& info) {
    if (requests_.empty() || !requests_.front().deadline || mirrored_) return false;
    if (info.role != WindowRole::PopupMenu || info.className != kMenuClass) return false;
    mirrored_ = window;
    return true;
}

void StatusNotifierRoute::popupPresented(WindowId window) {
    if (!mirrors(window) || acted_ || requests_.empty()) return;
    std::vector<dbus::MenuEntry> entries;
    std::vector<Rect> places;
    if (std::optional<MenuModel> menu = hooks_.menuOf ? hooks_.menuOf(window) : std::nullopt) {
        for (const MenuModel::Item& item : menu->items) {
            entries.push_back({item.text, item.enabled, item.separator});
            places.push_back(item.rect);
        }
    }
    if (entries.empty()) return;  // not drawn yet
    acted_ = true;
    const MenuRequest& r = requests_.front();
    Icon* icon = find(r.owner, r.id);
    if (r.chosen < 0 || !icon) {
        if (icon) icon->item->menu().update(entries);
        return key(window, kVkEscape);
    }
    const std::size_t chosen = std::size_t(r.chosen);
    if (chosen >= entries.size() || entries[chosen].separator || !entries[chosen].enabled)
        return key(window, kVkEscape);  // the menu changed under the host: nothing is chosen
    click(r.owner, r.id, 1, places[chosen].centre(), window);
}

void StatusNotifierRoute::popupDestroyed(WindowId window) {
    if (mirrors(window)) finishRequest();
}

void StatusNotifierRoute::prepareWait(std::vector<pollfd>& fds, std::optional<Millis>& deadline) {
    for (Icon& icon : icons_) icon.item->bus().prepareWait(fds, deadline);
}

std::optional<Millis> StatusNotifierRoute::deadline() const {
    if (requests_.empty() || !requests_.front().deadline || mirrored_) return std::nullopt;
    return requests_.front().deadline;
}

// A program that never opened its menu: the hosts get what is known.
void StatusNotifierRoute::deadlinePassed(Millis now) {
    const std::optional<Millis> due = deadline();
    if (!due || now < *due) return;
    const MenuRequest r = requests_.front();
    if (Icon* icon = find(r.owner, r.id); icon && r.chosen < 0) icon->item->menu().unavailable();
    finishRequest();
}

void StatusNotifierRoute::afterWait(const std::vector<pollfd>& fds) {
    // An item's handler may remove icons (a click that ends in NIM_DELETE comes later, through
    // the program; but a watcher leaving does at once): walk a list of names.
    std::vector<std::pair<WindowId, unsigned>> keys;
    for (const Icon& icon : icons_) keys.emplace_back(icon.owner, icon.id);
    for (const auto& [owner, id] : keys)
        if (Icon* icon = find(owner, id)) icon->item->bus().afterWait(fds);
    if (!bus_.connected()) setPresent(false);  // the session bus itself went away
    fallBackIfDue();
}

}  // namespace host::desktop
