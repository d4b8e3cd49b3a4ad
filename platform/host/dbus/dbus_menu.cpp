#include "host/dbus/protocol_names.h"
#include "host/dbus/dbus_menu.h"

#include <algorithm>
#include <utility>

#include "host/dbus/method_table.h"
#include "host/dbus/properties.h"

namespace host::dbus {
namespace {


const MethodTable& methods() {
    static const MethodTable table({
        {names::kMenu, "GetLayout", "iias"},         {names::kMenu, "GetGroupProperties", "aias"},
        {names::kMenu, "GetProperty", "is"},         {names::kMenu, "Event", "isvu"},
        {names::kMenu, "EventGroup", "a(isvu)"},     {names::kMenu, "AboutToShow", "i"},
        {names::kMenu, "AboutToShowGroup", "ai"},
    }, true);
    return table;
}

// The properties asked for that items have, each once.
std::vector<std::string> knownProperties(const std::vector<std::string>& asked) {
    std::vector<std::string> names;
    for (const char* name : {"label", "enabled", "visible", "type", "children-display"})
        if (std::find(asked.begin(), asked.end(), name) != asked.end()) names.push_back(name);
    return names;
}

// Each id once, in the order asked, and only ids that are there: a request for a million
// copies of one item is answered with one.
std::vector<int> existingIds(const std::vector<int>& asked, int count) {
    std::vector<bool> seen(std::size_t(count) + 1, false);
    std::vector<int> ids;
    for (int id : asked) {
        if (id < 0 || id > count || seen[std::size_t(id)]) continue;
        seen[std::size_t(id)] = true;
        ids.push_back(id);
    }
    return ids;
}

// Sorted, each id once (ids that are not there: a host may send any number).
void eachOnce(std::vector<int>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// An empty list of names asks for all properties, as dbusmenu defines it.
bool wanted(const std::vector<std::string>& names, const char* name) {
    return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Goes through the caption once, looking one character ahead so that "&&" is consumed as a pair
// before a single '&' is considered. "A && B_c" gives "A & B__c", and an '&' at the very end has
// no partner and becomes "_".
std::string dbusMenuLabel(const std::string& caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        if (c == '&' && i + 1 < caption.size() && caption[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (c == '&') {
            out += '_';
        } else if (c == '_') {
            out += "__";
        } else {
            out += c;
        }
    }
    return out;
}

DBusMenu::DBusMenu(Bus& bus, std::string path, Source source)
    : bus_(bus), path_(std::move(path)), source_(std::move(source)) {
    // The handler captures this, so the destructor has to unexport the path before the object is
    // gone.
    bus_.exportObject(path_, [this](const Message& call) { return handle(call); });
}

DBusMenu::~DBusMenu() { bus_.unexportObject(path_); }

// Sends the source one request however many calls are waiting. asked_ is set before menuWanted
// runs because the source may call update() from inside it, which clears the flag; setting it
// afterwards would leave it stuck and block later requests.
void DBusMenu::ask() {
    if (std::exchange(asked_, true)) return;
    if (source_.menuWanted) source_.menuWanted();
}

void DBusMenu::update(std::vector<MenuEntry> items) {
    const bool changed = items != items_;
    if (changed) {
        items_ = std::move(items);
        ++revision_;
    }
    fresh_ = choicesPending_ == 0;
    asked_ = false;
    const std::vector<Message> waiting = std::exchange(waiting_, {});
    bool layoutGiven = false;
    for (const Message& call : waiting) {
        layoutGiven |= call.member() == "GetLayout";
        answer(call);
    }
    if (changed && !layoutGiven) {
        Message signal = Message::signal(path_, names::kMenu, "LayoutUpdated");
        signal.writer().uint32(revision_).int32(0);
        bus_.send(signal);
    }
}

void DBusMenu::choiceMade() {
    if (choicesPending_ > 0) --choicesPending_;
    // What the choice changed is learnt when a host asks again.
    fresh_ = false;
    Message signal = Message::signal(path_, names::kMenu, "LayoutUpdated");
    signal.writer().uint32(++revision_).int32(0);
    bus_.send(signal);
}

bool DBusMenu::handle(const Message& call) {
    if (methods().refuseWrongArguments(bus_, call)) return true;
    if (answerProperties(bus_, call,
                         {names::kMenu,
                          {"Version", "TextDirection", "Status", "IconThemePath"},
                          [](const std::string& name, Writer& into) {
                              if (name == "Version") into.variant("u").uint32(3);
                              else if (name == "IconThemePath") into.variant("as").strings({});
                              else into.variant("s").string(name == "Status" ? "normal" : "ltr");
                          }}))
        return true;
    if (call.interface() != names::kMenu) return false;
    const std::string member = call.member();
    if (member == "Event" || member == "EventGroup") {
        // Answered at once: the choice reaches the program through its own menu, later.
        std::vector<int> chosen, unknown;
        Reader r = call.reader();
        const auto take = [&](Reader& event) {
            const int id = event.int32();
            const std::string kind = event.string();
            if (event.failed()) return;
            if (!validId(id) || id == 0) unknown.push_back(id);
            else if (kind == "clicked") chosen.push_back(id);
        };
        if (member == "Event") {
            take(r);
        } else {
            Reader events = r.recurse();
            while (events.more()) {
                Reader event = events.recurse();
                take(event);
            }
        }
        // Each id once: a host that sends one click a million times chose it once.
        chosen = existingIds(chosen, int(items_.size()));
        eachOnce(unknown);
        Message reply = call.methodReturn();
        if (member == "EventGroup") {
            Writer w = reply.writer();
            Writer errors = w.array("i");
            for (int id : unknown) errors.int32(id);
        }
        if (member == "Event" && !unknown.empty()) reply = call.error(names::kErrorInvalidArgs, "no such item");
        bus_.send(reply);
        for (int id : chosen) {
            const MenuEntry& item = items_[std::size_t(id - 1)];
            if (item.separator || !item.enabled || !source_.itemChosen) continue;
            fresh_ = false;
            ++choicesPending_;
            source_.itemChosen(id - 1);
        }
        return true;
    }
    if (member == "AboutToShow" || member == "AboutToShowGroup") {
        Reader r = call.reader();
        const std::vector<int> ids = member == "AboutToShow" ? std::vector<int>{r.int32()} : r.int32s();
        if (std::find(ids.begin(), ids.end(), 0) != ids.end()) fresh_ = false;  // the root opens: ask the program
    }
    if (member == "GetLayout" || member == "AboutToShow" || member == "AboutToShowGroup" ||
        member == "GetGroupProperties" || member == "GetProperty") {
        if (fresh_) {
            answer(call);
        } else {
            waiting_.push_back(call);
            ask();
        }
        return true;
    }
    return false;
}

void DBusMenu::answer(const Message& call) {
    const std::string member = call.member();
    Reader r = call.reader();
    Message reply = call.methodReturn();
    Writer w = reply.writer();
    if (member == "GetLayout") {
        const int parent = r.int32();
        if (!validId(parent)) return bus_.send(call.error(names::kErrorInvalidArgs, "no such item"));
        w.uint32(revision_);
        writeItem(w, parent);
        answeredRevision_ = revision_;
    } else if (member == "AboutToShow") {
        w.boolean(revision_ != answeredRevision_);
    } else if (member == "AboutToShowGroup") {
        std::vector<int> ids = r.int32s();
        {
            Writer updates = w.array("i");
            if (revision_ != answeredRevision_ && std::find(ids.begin(), ids.end(), 0) != ids.end()) updates.int32(0);
        }
        std::erase_if(ids, [this](int id) { return validId(id); });
        eachOnce(ids);
        Writer errors = w.array("i");
        for (int id : ids) errors.int32(id);
    } else if (member == "GetGroupProperties") {
        // None asked: every item, every property.
        std::vector<int> ids = r.int32s();
        const std::vector<std::string> asked = r.strings();
        if (ids.empty())
            for (int id = 1; id <= int(items_.size()); ++id) ids.push_back(id);
        ids = existingIds(ids, int(items_.size()));
        const std::vector<std::string> names = knownProperties(asked);
        Writer list = w.array("(ia{sv})");
        for (int id : ids) {
            Writer item = list.structure();
            item.int32(id);
            Writer map = item.array("{sv}");
            if (asked.empty() || !names.empty()) writeProperties(map, id, names);
        }
    } else if (member == "GetProperty") {
        const int id = r.int32();
        const std::string name = r.string();
        if (!validId(id) || id == 0) return bus_.send(call.error(names::kErrorInvalidArgs, "no such item"));
        const MenuEntry& item = items_[std::size_t(id - 1)];
        if (name == "label") w.variant("s").string(dbusMenuLabel(item.label));
        else if (name == "enabled") w.variant("b").boolean(item.enabled);
        else if (name == "visible") w.variant("b").boolean(true);
        else if (name == "type") w.variant("s").string(item.separator ? "separator" : "standard");
        else return bus_.send(call.error(names::kErrorInvalidArgs, "no such property"));
    }
    w.close();
    bus_.send(reply);
}

// (ia{sv}av): the item, its properties and (for the root) its children.
void DBusMenu::writeItem(Writer& into, int id) const {
    Writer item = into.structure();
    item.int32(id);
    {
        Writer map = item.array("{sv}");
        // The explicit string_view matters: a bare literal would convert to bool first and pick
        // the boolean overload of entry().
        if (id == 0) map.entry("children-display", std::string_view("submenu"));
        else writeProperties(map, id, {});
    }
    Writer children = item.array("v");
    // The children array is opened even for an item and left empty, because the signature requires
    // it. It also stops the recursion one level below the root.
    if (id != 0) return;
    for (int child = 1; child <= int(items_.size()); ++child) {
        Writer v = children.variant("(ia{sv}av)");
        writeItem(v, child);
    }
}

// The id must already have passed validId(), as it indexes items_ directly. A separator is
// described by its type alone.
void DBusMenu::writeProperties(Writer& map, int id, const std::vector<std::string>& names) const {
    if (id == 0) {
        if (wanted(names, "children-display")) map.entry("children-display", std::string_view("submenu"));
        return;
    }
    const MenuEntry& item = items_[std::size_t(id - 1)];
    if (item.separator) {
        if (wanted(names, "type")) map.entry("type", std::string_view("separator"));
        return;
    }
    if (wanted(names, "label")) map.entry("label", std::string_view(dbusMenuLabel(item.label)));
    if (wanted(names, "enabled")) map.entry("enabled", item.enabled);
    if (wanted(names, "visible")) map.entry("visible", true);
}

}  // namespace host::dbus
