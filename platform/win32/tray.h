// The tray's side that the platform itself calls: what the display reports about the icons.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "win32api/types.h"

namespace win32 {

// The program's tray icons as Shell_NotifyIconA keeps them (tray.cpp), by window and identifier.
struct TrayEntry {
    UINT flags = 0;
    UINT callbackMessage = 0;
    HICON icon;
    std::string tip;
    bool docked = false;  // NIM_ADD answered TRUE
};

struct TrayIcons {
    std::map<std::pair<std::uint32_t, UINT>, TrayEntry> icons;
};

// Called for mouse activity the display reports over one of this program's icons.
void deliverTrayMouse(HWND window, UINT id, UINT mouseMessage);
}
