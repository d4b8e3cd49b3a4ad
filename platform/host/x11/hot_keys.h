// Global hot keys as passive key grabs on the root window.
//
// Every keycode of the key is grabbed with the program's modifiers and with every combination
// of the lock modifiers, so Caps Lock or Num Lock being on does not hide a press. Grabs are
// asynchronous for pointer and keyboard: a synchronous grab freezes the keyboard until the
// program answers. Grabs are checked requests, so a combination another client holds is
// refused (BadAccess) as a whole.
#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <vector>

#include "host/display.h"

namespace host::x11 {

class Connection;
class KeyboardMap;

class HotKeys {
public:
    HotKeys(Connection& connection, KeyboardMap& keyboard) : connection_(connection), keyboard_(keyboard) {}

    enum class Grab { Taken, HeldElsewhere, AlreadyOurs, NoSuchKey };
    Grab grab(const HotKey& key);
    void release(WindowId window, int id);
    // The hot key a press on the root window makes, if it is one of ours.
    std::optional<InputEvent> pressed(const xcb_key_press_event_t& event);
    // After a keyboard map change: the keys may sit on other keycodes now, Num Lock on another
    // modifier. Only what moved is grabbed anew, so no press slips through between an ungrab
    // and a grab (a switch of input device makes a MappingNotify with nothing changed).
    void regrabAll();
    bool empty() const { return bindings_.empty(); }
    // The key grabbed with these modifiers, if one is.
    std::optional<HotKey> find(unsigned modifiers, unsigned vk) const;

private:
    struct Binding {
        HotKey key;
        std::vector<xcb_keycode_t> keycodes;
        uint16_t locks = 0;  // the lock modifiers the grabs were made with
    };
    struct Combination {
        xcb_keycode_t keycode;
        uint16_t mask;
        friend bool operator==(const Combination&, const Combination&) = default;
    };
    static std::vector<Combination> combinations(const Binding& binding);
    bool grabAll(const std::vector<Combination>& combinations);
    void ungrabAll(const std::vector<Combination>& combinations);

    Connection& connection_;
    KeyboardMap& keyboard_;
    std::vector<Binding> bindings_;
};

}  // namespace host::x11
