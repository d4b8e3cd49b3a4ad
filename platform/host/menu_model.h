// An open popup menu as its window system hands it over: the items in order, typed. A display or
// a route that shows the program's menu somewhere else (a tray host's, over dbusmenu) reads it
// while the menu is open (Display::setMenuSource).
#pragma once

#include <string>
#include <vector>

#include "host/geometry.h"

namespace host {

struct MenuModel {
    struct Item {
        std::string text;  // as shown, mnemonic ampersands included ("&Close")
        bool enabled = true;
        bool separator = false;
        Rect rect;         // screen coordinates, where a click chooses it
    };
    std::vector<Item> items;
};

}  // namespace host
