// The same user actions on a tray icon for our X11 display and for Wine, and the callback
// messages they bring: the pointer moved onto the icon, a left click, a right click, a left and
// a right double click, a middle click. The numbers are what Wine 8.0 delivered to a program's
// tray callback for these actions (tests/wine/tray_logger.cpp), the same as the platform's own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/x11/testing/x_server.h"

namespace host::x11::testing {

// The pointer goes to the icon's middle, in turns until the program has heard it there, so the
// clicks that follow are known to land on the icon. False if it was never heard.
inline bool actOnTrayIcon(Probe& probe, xcb_window_t icon, const std::function<bool()>& heardMove) {
    probe.selectEvents(icon, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    bool heard = false;
    for (int turn = 0; turn < kWaitMillis / 250 && !heard; ++turn) {
        const Point origin = probe.rootOrigin(icon);
        const Rect area = probe.geometry(icon);
        probe.moveTo({origin.x + area.width() / 2, origin.y + area.height() / 2});
        heard = probe.waitUntil(heardMove, 250);
    }
    if (!heard) return false;
    const auto click = [&](int button) {
        probe.button(button, true);
        probe.button(button, false);
    };
    for (int button : {1, 3, 1, 1, 3, 3, 2}) click(button);
    return true;
}

// One line per callback, as the tray logger writes them; a run of moves counts as one (each
// pointer event of the server is one WM_MOUSEMOVE, and how many there are is the server's affair).
inline std::vector<std::string> trayCallbacksForActions() {
    return {"512", "513", "514", "516", "517", "513", "514", "515", "514",
            "516", "517", "518", "517", "519", "520"};
}

inline std::vector<std::string> withMovesMerged(const std::vector<std::string>& lines) {
    std::vector<std::string> merged;
    for (const std::string& line : lines)
        if (line != "512" || merged.empty() || merged.back() != "512") merged.push_back(line);
    return merged;
}

}  // namespace host::x11::testing
