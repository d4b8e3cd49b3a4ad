// Who holds which grab on the X server, learnt through the RECORD extension on connections of its
// own: a test sees a program's hot key or menu grab without taking one itself. A probe that
// grabbed to find out could take the very key or keyboard the program asks for at that moment,
// and the program's request would be refused.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace host::x11::testing {

class GrabWatch {
public:
    // Records every client's grabs from the moment it returns; throws when the server has no RECORD.
    explicit GrabWatch(const std::string& display);
    ~GrabWatch();
    GrabWatch(const GrabWatch&) = delete;
    GrabWatch& operator=(const GrabWatch&) = delete;

    // Some client holds a passive grab of the key with exactly these modifiers on the root window.
    bool keyGrabbed(xcb_keycode_t key, uint16_t modifiers);
    // Some client holds the keyboard (the pointer, both) with an active grab on this window.
    bool keyboardGrabbedBy(xcb_window_t window);
    bool pointerGrabbedBy(xcb_window_t window);
    bool inputGrabbedBy(xcb_window_t window) { return keyboardGrabbedBy(window) && pointerGrabbedBy(window); }
    // Some client holds the pointer with an active grab, on whatever window (a window manager's drag).
    bool pointerGrabbed();

    // Readable when recorded data has come; a wait may poll it beside its own descriptors.
    int descriptor() const;

private:
    struct KeyGrab {
        uint32_t client;
        xcb_window_t window;
        xcb_keycode_t key;
        uint16_t modifiers;
        auto operator<=>(const KeyGrab&) const = default;
    };
    struct ClientState {
        uint8_t lastGrabRequest = 0;  // the request whose reply or error comes next
        KeyGrab lastKeyGrab{};
        xcb_window_t pendingWindow = 0;
        xcb_window_t keyboard = 0;
        xcb_window_t pointer = 0;
    };

    // Makes the server flush what it recorded, then takes in all that has come.
    void update();
    void takeRequests(uint32_t client, const uint8_t* data, int length);
    void takeFromServer(uint32_t client, const uint8_t* data, int length);

    xcb_connection_t* control_ = nullptr;
    xcb_connection_t* data_ = nullptr;
    uint32_t context_ = 0;
    unsigned sequence_ = 0;
    std::set<KeyGrab> keyGrabs_;
    std::map<uint32_t, ClientState> clients_;
};

}  // namespace host::x11::testing
