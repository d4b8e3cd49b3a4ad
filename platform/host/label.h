// What a user could point at inside a window, as the window system describes it. A display asks
// for labels only when it needs them (Display::setLabelSource): the memory desktop's scripted user
// and its tests, and a tray host reading the program's menu; otherwise a display shows pixels alone.
#pragma once

#include <string>

#include "host/geometry.h"

namespace host {

// Something a user can see and point at inside a window: a button, a static text, a menu item.
struct Label {
    std::string role;  // "button", "static", "menuitem", "icon", "progress", ...
    std::string text;  // as shown, mnemonic ampersands included ("&Close")
    Rect rect;         // screen coordinates
    bool enabled = true;
    bool focused = false;
    int value = 0;     // a progress bar's position
};

}  // namespace host
