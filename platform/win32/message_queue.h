// The thread's message queue (message_queue.cpp): posted messages in their order, the quit
// message, and timers. It knows no windows: the window calls tell it when one goes (forget), and
// the loop (message_loop.cpp) asks it, with a filter, for what comes next.
//
// Also the platform's own message and timer calls: the same as SendMessageA, PostMessageA,
// SetTimer and KillTimer, without a journal line.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "host/display.h"
#include "win32api/types.h"
#include "win32api/user_windows.h"

namespace win32 {

struct Timer {
    HWND window;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    host::Millis due = 0;
};

// What it keeps true: one timer per window and id, each due within its interval of the time it
// was set or last fired; a window's timers and posted messages go with it.
class MessageQueue {
public:
    using Accepts = std::function<bool(HWND target, UINT message)>;

    void post(const MSG& msg) { posted_.push_back(msg); }
    // Before everything posted: TranslateMessage's character follows its key at once.
    void postFirst(const MSG& msg) { posted_.push_front(msg); }
    bool hasPosted() const { return !posted_.empty(); }
    // The oldest posted message the filter accepts, taken out when `remove`.
    std::optional<MSG> nextPosted(const Accepts& accepts, bool remove);

    void postQuit(int exitCode);
    // The exit code of a pending quit, taken back when `remove`.
    std::optional<int> quit(bool remove);

    // SetTimer's rules: a window's timer is found again by its id, a thread timer gets a new id.
    // Returns what SetTimer returns.
    UINT_PTR setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc, host::Millis now);
    bool killTimer(HWND window, UINT_PTR id);
    // The due timer the filter accepts that has waited longest; when `remove`, it is next due a
    // whole interval from now (one WM_TIMER per due timer).
    std::optional<Timer> dueTimer(host::Millis now, const Accepts& accepts, bool remove);
    std::optional<host::Millis> nextDeadline() const;

    // A window is destroyed: its timers and the messages posted to it go.
    void forget(HWND window);

private:
    std::deque<MSG> posted_;
    std::optional<int> quitCode_;
    std::vector<Timer> timers_;
    UINT_PTR nextTimerId_ = 1;
};

MessageQueue& messageQueue();

// MSG as the queue makes it: the display's time and pointer now.
MSG stampMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
bool postMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
UINT_PTR setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
bool killTimer(HWND window, UINT_PTR id);

}  // namespace win32
