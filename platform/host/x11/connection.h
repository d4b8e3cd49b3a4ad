// One connection to an X server: opened on first need, with its screen, atoms and the wait for
// the next event.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/x11/atoms.h"

namespace host::x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// A reply or event from xcb, which allocates them with malloc.
template <class T>
using Owned = std::unique_ptr<T, FreeDeleter>;

class Connection {
public:
    // Throws DisplayUnavailable when the server cannot be reached. An empty name means $DISPLAY.
    explicit Connection(const std::string& displayName);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    const xcb_screen_t& screen() const { return *screen_; }
    xcb_window_t root() const { return screen_->root; }
    int screenNumber() const { return screenNumber_; }
    const Atoms& atoms() const { return atoms_; }
    const std::string& name() const { return name_; }
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }
    // An XKB event that says the keyboard's map changed. A client that uses XKB (for detectable
    // auto-repeat) hears of a new map this way rather than by the core MappingNotify.
    bool isKeyboardMapChange(const xcb_generic_event_t& event) const;

    // A window's property as 8-bit or 32-bit items; empty when it has none.
    std::string stringProperty(xcb_window_t window, xcb_atom_t property) const;
    std::vector<uint32_t> cardinalProperty(xcb_window_t window, xcb_atom_t property) const;

    void setString(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& value);
    void setCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                      const std::vector<uint32_t>& values);
    void sendClientMessage(xcb_window_t destination, xcb_window_t window, xcb_atom_t type,
                           const uint32_t (&data)[5], uint32_t eventMask);

private:
    void askForDetectableAutoRepeat();
    std::string name_;
    xcb_connection_t* connection_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    uint8_t xkbFirstEvent_ = 0;  // 0: the server has no XKB
    Atoms atoms_;
};

}  // namespace host::x11
