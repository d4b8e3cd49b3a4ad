// The nested message loop that modal dialogs, popup menus and message boxes run while they are
// open: it keeps dispatching every window's messages and timers, so the program goes on working
// (and a handler may be entered again) until the modal thing has its answer.
#pragma once

#include <functional>

#include "win32api/user_windows.h"

namespace win32 {

// Called by DialogBox*, TrackPopupMenu and MessageBoxA once their window is shown. Dispatches
// until `ended` holds; `preTranslate` may take a message first (the dialog manager's keys).
// Returns false when a WM_QUIT ended the loop: the quit is put back, without a journal line, so
// the program's own loop ends with the same code.
bool runModalLoop(const std::function<bool()>& ended, const std::function<bool(MSG&)>& preTranslate = {});

// The owner of a modal window, disabled while the window is open: disabled now when it was
// enabled, and enabled again by enable() (or at the latest when this goes) if it still exists.
// An owner that was disabled already stays so.
class DisabledOwner {
public:
    explicit DisabledOwner(HWND owner);
    ~DisabledOwner() { enable(); }
    DisabledOwner(const DisabledOwner&) = delete;
    DisabledOwner& operator=(const DisabledOwner&) = delete;

    void enable();

private:
    HWND owner_{};
};

}  // namespace win32
