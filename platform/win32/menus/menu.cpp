// Popup menus as data: making them, adding, changing and reading their items.
//
// Menus, where to start: a menu handle names a list of items (menu_table.h) that the calls here
// edit; TrackPopupMenu (popup_menu_window.cpp) copies the list into a top-level window of its
// own, takes the capture and runs the shared modal loop until an item is chosen or the menu is
// dismissed.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "win32api/errors.h"
#include "win32/menus/menu_table.h"
#include "win32/paint/text.h"
#include "win32/session.h"

namespace win32 {
namespace {

constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND = 1456;

MenuTable& table() { return session().menus(); }

// The index of an item named by position or by command, or -1.
int findItem(const Menu& menu, UINT item, bool byPosition) {
    // A position equal to the item count is already past the end.
    if (byPosition) return item < menu.items.size() ? static_cast<int>(item) : -1;
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        // Separators are passed over, so a search for command 0 does not stop at one appended with
        // id 0. Where several items share an id, the first is taken.
        if (!menu.items[i].separator && menu.items[i].id == item) return static_cast<int>(i);
    }
    return -1;
}

// Type and state as AppendMenuA and ModifyMenuA take them in one set of flags.
void applyFlags(MenuItem& item, UINT flags, UINT_PTR id, LPCSTR text) {
    // Every field is overwritten, so an item changed by ModifyMenuA keeps nothing of its old
    // state: a check mark is lost unless MF_CHECKED is given again.
    item.id = static_cast<UINT>(id);
    item.separator = (flags & MF_SEPARATOR) != 0;
    item.text = item.separator || !text ? "" : text;
    item.grayed = (flags & MF_GRAYED) != 0;
    item.disabled = (flags & MF_DISABLED) != 0;
    item.checked = (flags & MF_CHECKED) != 0;
}

std::string describe(const MENUITEMINFOA* info) {
    // InsertMenuItemA writes its journal line before it checks its arguments, so a null record
    // needs a text as well.
    if (!info) return "NULL";
    std::string text = "{fMask=" + journalArg(Hex{info->fMask}) + ", fType=" + journalArg(Hex{info->fType}) +
                       ", fState=" + journalArg(Hex{info->fState}) + ", wID=" + std::to_string(info->wID) +
                       ", dwTypeData=" + journalArg(static_cast<const char*>(info->dwTypeData)) + "}";
    return text;
}

}  // namespace

UINT MenuItem::stateFlags() const {
    // A checked and disabled item gives 8 + 2 = 10; a plain one gives 0.
    return (separator ? MF_SEPARATOR : 0) | (grayed ? MF_GRAYED : 0) | (disabled ? MF_DISABLED : 0) |
           (checked ? MF_CHECKED : 0);
}

char MenuItem::mnemonic() const { return paint::mnemonicKey(text); }

Menu* menuOf(HMENU menu) {
    auto found = table().menus.find(menu.value);
    if (found != table().menus.end()) return &found->second;
    session().setLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
}

}  // namespace win32

using namespace win32;

HMENU CreatePopupMenu() {
    session().journal().call("CreatePopupMenu");
    HMENU menu(session().newHandleValue());
    table().menus.emplace(menu.value, Menu{});
    return menu;
}

BOOL DestroyMenu(HMENU menu) {
    session().journal().call("DestroyMenu", menu);
    // The look-up both refuses an unknown handle and sets the error, so destroying a menu twice
    // returns FALSE the second time.
    if (!menuOf(menu)) return FALSE;
    table().menus.erase(menu.value);
    return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    // A separator's text is not used, so the journal shows NULL for it whatever the caller passed.
    session().journal().call("AppendMenuA", menu, Hex{flags}, id, Quoted{(flags & MF_SEPARATOR) ? nullptr : text});
    Menu* m = menuOf(menu);
    if (!m) return FALSE;
    MenuItem item;
    applyFlags(item, flags, id, text);
    m->items.push_back(std::move(item));
    return TRUE;
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
    session().journal().call("InsertMenuItemA", menu, item, byPosition, Raw{describe(info)});
    Menu* m = menuOf(menu);
    if (!m) return FALSE;
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // By position, a place past the end appends; by command, the item must exist.
    std::size_t at = m->items.size();
    if (byPosition) {
        at = std::min<std::size_t>(item, m->items.size());
    } else {
        // The new item goes in front of the one found. A failed search returns before the list is
        // touched.
        int found = findItem(*m, item, false);
        if (found < 0) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
        at = static_cast<std::size_t>(found);
    }
    // Starts as an enabled, unchecked item with id 0 and no text; each mask bit below replaces one
    // part of that.
    MenuItem added;
    if (info->fMask & MIIM_ID) added.id = info->wID;
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) added.separator = (info->fType & MFT_SEPARATOR) != 0;
    // MIIM_STRING asks for text outright, whereas MIIM_TYPE implies it only for an item that is no
    // separator. The separator flag must therefore be settled first.
    bool hasText = (info->fMask & MIIM_STRING) || ((info->fMask & MIIM_TYPE) && !added.separator);
    if (hasText && info->dwTypeData && !added.separator) added.text = info->dwTypeData;
    if (info->fMask & MIIM_STATE) {
        // MFS_GRAYED carries two bits and so sets both grayed and disabled.
        added.grayed = (info->fState & MF_GRAYED) != 0;
        added.disabled = (info->fState & MF_DISABLED) != 0;
        added.checked = (info->fState & MF_CHECKED) != 0;
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
    return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    session().journal().call("ModifyMenuA", menu, position, Hex{flags}, id,
                             Quoted{(flags & MF_SEPARATOR) ? nullptr : text});
    Menu* m = menuOf(menu);
    if (!m) return FALSE;
    int index = findItem(*m, position, (flags & MF_BYPOSITION) != 0);
    if (index < 0) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // MF_BYPOSITION tells how the item is named, not what it becomes, so it is taken out before
    // the flags are applied.
    applyFlags(m->items[static_cast<std::size_t>(index)], flags & ~MF_BYPOSITION, id, text);
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = menuOf(menu);
    // An unknown handle gives -1, which keeps it apart from an empty menu's 0.
    return m ? static_cast<int>(m->items.size()) : -1;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
    Menu* m = menuOf(menu);
    if (!m) return 0;
    int index = findItem(*m, item, (flags & MF_BYPOSITION) != 0);
    // A missing item returns 0, just as an empty caption does, and leaves the last error as it
    // was.
    if (index < 0) return 0;
    const std::string& text = m->items[static_cast<std::size_t>(index)].text;
    // Without a buffer the full length comes back, terminator not counted, so a caller can size
    // one.
    if (!buffer || size <= 0) return static_cast<int>(text.size());
    // One byte is kept for the terminator: with size 4, "&Close" is cut to "&Cl" and the result is
    // 3.
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Menu* m = menuOf(menu);
    if (!m) return static_cast<UINT>(-1);
    int index = findItem(*m, item, (flags & MF_BYPOSITION) != 0);
    // Here too a missing item does not set the last error; only a bad handle does, through menuOf.
    return index < 0 ? static_cast<UINT>(-1) : m->items[static_cast<std::size_t>(index)].stateFlags();
}
