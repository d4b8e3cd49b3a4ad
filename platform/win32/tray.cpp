// Tray icons: the record's icon, tip and callback message, kept per window and identifier.
#include <cstring>
#include <map>
#include <string>

#include "win32api/errors.h"
#include "win32/icon_images.h"
#include "win32/session.h"
#include "win32api/shell.h"
#include "win32/tray.h"
#include "win32/tray_tip.h"
#include "win32/window_calls.h"

namespace win32 {
namespace {

std::string tipOf(const NOTIFYICONDATAA& data) {
    return std::string(data.szTip, strnlen(data.szTip, sizeof data.szTip));
}

std::string describe(const NOTIFYICONDATAA& d) {
    return "{cbSize=" + std::to_string(d.cbSize) + ", hWnd=" + journalArg(d.hWnd) +
           ", uID=" + std::to_string(d.uID) + ", uFlags=" + std::to_string(d.uFlags) +
           ", uCallbackMessage=" + std::to_string(d.uCallbackMessage) + ", hIcon=" + journalArg(d.hIcon) +
           ", szTip=" + journalArg(tipOf(d)) + "}";
}

host::TrayIcon trayIconOf(const TrayEntry& entry) {
    host::TrayIcon icon;
    icon.images = iconImages(entry.icon);
    icon.tip = entry.tip;
    return icon;
}

// Applies the members that the record's flags name.
void apply(TrayEntry& entry, const NOTIFYICONDATAA& d) {
    entry.flags |= d.uFlags;
    if (d.uFlags & NIF_MESSAGE) entry.callbackMessage = d.uCallbackMessage;
    if (d.uFlags & NIF_ICON) entry.icon = d.hIcon;
    if (d.uFlags & NIF_TIP) entry.tip = tipOf(d);
}

}  // namespace

std::optional<std::string> trayIconTip(HWND window, UINT id) {
    auto& icons = session().tray().icons;
    auto found = icons.find({window.value, id});
    if (found == icons.end()) return std::nullopt;
    return found->second.tip;
}

void deliverTrayMouse(HWND window, UINT id, UINT mouseMessage) {
    auto& icons = session().tray().icons;
    auto found = icons.find({window.value, id});
    if (found == icons.end() || !(found->second.flags & NIF_MESSAGE)) return;
    sendMessage(window, found->second.callbackMessage, id, static_cast<LPARAM>(mouseMessage));
}

}  // namespace win32

using namespace win32;

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
    if (!data) {
        session().journal().call("Shell_NotifyIconA", message, static_cast<const void*>(nullptr));
        return FALSE;
    }
    session().journal().call("Shell_NotifyIconA", message, Raw{describe(*data)});
    if (data->cbSize != sizeof(NOTIFYICONDATAA) || !windowTable().find(data->hWnd)) return FALSE;
    auto& icons = session().tray().icons;
    auto key = std::make_pair(data->hWnd.value, data->uID);
    auto& display = session().display();
    switch (message) {
        case NIM_ADD: {
            // The display keeps an icon that found no tray and docks it once one appears; until
            // then a NIM_ADD fails as on Windows, and a repeated one updates the waiting icon.
            auto found = icons.find(key);
            if (found != icons.end() && found->second.docked) return FALSE;
            TrayEntry& entry = icons[key];
            apply(entry, *data);
            entry.docked = display.addTrayIcon(data->hWnd.value, data->uID, trayIconOf(entry));
            return entry.docked ? TRUE : FALSE;
        }
        case NIM_MODIFY: {
            auto found = icons.find(key);
            if (found == icons.end()) return FALSE;
            apply(found->second, *data);
            trayTipChanged(data->hWnd, data->uID);
            return display.modifyTrayIcon(data->hWnd.value, data->uID, trayIconOf(found->second)) ? TRUE : FALSE;
        }
        case NIM_DELETE: {
            // The icon is found by window and identifier alone; the other members do not matter.
            if (!icons.erase(key)) return FALSE;
            trayTipChanged(data->hWnd, data->uID);
            return display.removeTrayIcon(data->hWnd.value, data->uID) ? TRUE : FALSE;
        }
        default:
            return FALSE;
    }
}
