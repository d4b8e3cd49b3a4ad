// Global hot keys (hotkeys.cpp): RegisterHotKey grabs the key on the display, and the input
// router hands each press back here to become WM_HOTKEY.
#pragma once

#include <set>
#include <utility>

#include "host/display.h"

namespace win32 {

// The keys this program registered, each grabbed on the display. A process that ends gives its
// keys back, so the session's end releases every grab still held.
struct HotKeyGrabs {
    using Registration = std::pair<host::WindowId, int>;  // window, identifier

    explicit HotKeyGrabs(host::Display& display) : display(display) {}
    ~HotKeyGrabs() {
        for (const auto& [window, id] : registered) display.releaseHotKey(window, id);
    }
    HotKeyGrabs(const HotKeyGrabs&) = delete;
    HotKeyGrabs& operator=(const HotKeyGrabs&) = delete;

    host::Display& display;
    std::set<Registration> registered;
};

// Posts WM_HOTKEY for a press of a key this program registered; the display hands back the key
// as it was grabbed, window and identifier included.
void deliverHotKey(const host::HotKey& key);
}
