// What a menu handle stands for (menu.cpp): the items, kept per session; shared by the menu
// calls and the popup window that shows a menu.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/menu_model.h"
#include "win32api/user_menus.h"

namespace win32 {

struct MenuItem {
    UINT id = 0;
    std::string text;  // as the program gave it, '&' included
    bool separator = false;
    bool grayed = false;
    bool disabled = false;
    bool checked = false;

    bool selectable() const { return !separator && !grayed && !disabled; }
    // The MF_ flags GetMenuState reports.
    UINT stateFlags() const;
    // The letter after the single '&', lower case; 0 when there is none.
    char mnemonic() const;
};

struct Menu {
    std::vector<MenuItem> items;
};

struct MenuTable {
    std::map<std::uint32_t, Menu> menus;
};

// The menu behind a handle, or null (and ERROR_INVALID_MENU_HANDLE).
Menu* menuOf(HMENU menu);

// The items of the popup menu open in this window (TrackPopupMenu's), where they are on the
// screen; nothing when the window is no open popup menu (popup_menu_window.cpp).
std::optional<host::MenuModel> openMenuModel(HWND window);

}  // namespace win32
