// The tray icon's tip (tray_tip.cpp): the tooltip the shell shows with an icon's tip text once
// the pointer rests on the icon. Input and the tray record tell it what happens to the icon.
#pragma once

#include <optional>
#include <string>

#include "host/display.h"
#include "win32api/types.h"

namespace win32 {

// Windows' tooltip waits: the initial delay is the double-click time, the autopop ten times it.
inline constexpr UINT kTipInitialDelay = 500;
inline constexpr UINT kTipAutoPopDelay = 10 * kTipInitialDelay;

// What the tip keeps between events, the session's (one tip, as the shell shows one).
struct TrayTipState {
    bool over = false;  // the pointer is over the icon named by iconWindow and iconId
    HWND iconWindow;
    UINT iconId = 0;
    host::Point pointer;  // where the pointer last moved on the icon
    bool shown = false;
    bool spent = false;   // hidden by a press or the autopop: not again before the pointer leaves
    UINT_PTR timer = 0;   // the thread timer of the wait under way (initial or autopop); 0: none
    HWND window;          // the tooltip window, once made
    std::string text;
};

// A pointer event on a tray icon (a move, a button, the pointer leaving), before the program's
// callback hears of it.
void trayTipPointer(const host::InputEvent& event);
// The icon's record changed (NIM_MODIFY) or the icon is gone (NIM_DELETE).
void trayTipChanged(HWND window, UINT id);

// The icon's tip text; nothing for an icon the program has not added (tray.cpp).
std::optional<std::string> trayIconTip(HWND window, UINT id);

}  // namespace win32
