// A flat menu exported over com.canonical.dbusmenu: the items a program last showed, asked of
// their source when a host wants them, and a host's "clicked" handed back to it.
//
// The items live in the program, not here: this object holds the last copy it was given. A host
// that asks for the layout while the copy is stale (never taken, or a choice was made since)
// waits: its call is kept, the source is asked (menuWanted), and every kept call is answered
// when the source gives the items (update). AboutToShow always asks afresh. A choice is stale
// from the moment it is chosen until the program has carried it out (choiceMade): items given
// meanwhile were read before it, so they answer the waiting hosts but are never taken as fresh.
// Once it is carried out LayoutUpdated tells hosts to ask again, so the next menu they show
// carries the captions the choice may have changed.
//
// Item ids are positions (1, 2, ...; 0 is the root). Labels are the program's captions with its
// mnemonic '&' written '_', as dbusmenu marks them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/dbus/bus.h"

namespace host::dbus {

struct MenuEntry {
    std::string label;  // as the program writes it ("&Disable"), UTF-8
    bool enabled = true;
    bool separator = false;
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

// "&Disable" → "_Disable"; "&&" → "&"; "_" → "__".
std::string dbusMenuLabel(const std::string& caption);

class DBusMenu {
public:
    struct Source {
        std::function<void()> menuWanted;          // answer with update(), now or later
        std::function<void(int index)> itemChosen;  // a host chose item index (0-based)
    };
    DBusMenu(Bus& bus, std::string path, Source source);
    ~DBusMenu();
    DBusMenu(const DBusMenu&) = delete;
    DBusMenu& operator=(const DBusMenu&) = delete;

    const std::string& path() const { return path_; }
    // The items as the program shows them now; answers the hosts that wait for them.
    void update(std::vector<MenuEntry> items);
    // The source could not say: the waiting hosts get the last copy.
    void unavailable() { update(items_); }
    // The program has carried out (or dropped) a choice given to itemChosen.
    void choiceMade();
    unsigned revision() const { return revision_; }
    const std::vector<MenuEntry>& items() const { return items_; }

private:
    bool handle(const Message& call);
    void ask();
    void answer(const Message& call);
    void writeItem(Writer& into, int id) const;
    void writeProperties(Writer& map, int id, const std::vector<std::string>& names) const;
    bool validId(int id) const { return id >= 0 && id <= int(items_.size()); }

    Bus& bus_;
    std::string path_;
    Source source_;
    std::vector<MenuEntry> items_;
    unsigned revision_ = 1;
    bool fresh_ = false;
    bool asked_ = false;
    int choicesPending_ = 0;         // given to itemChosen, not yet carried out
    unsigned answeredRevision_ = 0;  // the revision hosts were last given
    std::vector<Message> waiting_;   // GetLayout, AboutToShow... kept until the items come
};

}  // namespace host::dbus
