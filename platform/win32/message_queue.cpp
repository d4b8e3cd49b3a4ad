// The thread's message queue (message_queue.h), and the Win32 calls that send, post, translate and
// dispatch messages and set timers. The loop that takes messages out is in message_loop.cpp.
#include "win32/message_queue.h"

#include <algorithm>

#include "win32/session.h"
#include "win32/window_table.h"

namespace win32 {

// Messages the filter refuses stay where they are, so a later call with another filter still gets
// them in their order.
std::optional<MSG> MessageQueue::nextPosted(const Accepts& accepts, bool remove) {
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
        if (!accepts(it->hwnd, it->message)) continue;
        // The copy is made before the erase, which invalidates the iterator.
        MSG msg = *it;
        if (remove) posted_.erase(it);
        return msg;
    }
    return std::nullopt;
}

// There is one slot, not a queue: a second call before the quit is taken replaces the exit code.
// Keeping it apart from the posted messages lets the loop deliver those first.
void MessageQueue::postQuit(int exitCode) { quitCode_ = exitCode; }

std::optional<int> MessageQueue::quit(bool remove) {
    std::optional<int> code = quitCode_;
    if (remove) quitCode_.reset();
    return code;
}

UINT_PTR MessageQueue::setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc, host::Millis now) {
    // An interval of 0 becomes 10, and anything above 0x7FFFFFFF is cut to it.
    elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
    // A thread timer ignores the caller's id. The fresh number matches no existing entry, so the
    // search below never replaces one.
    if (!window) id = nextTimerId_++;
    host::Millis due = now + elapse;
    for (auto& t : timers_) {
        if (t.window == window && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = due;
            return window ? 1 : id;
        }
    }
    timers_.push_back(Timer{window, id, elapse, proc, due});
    // Zero would mean failure, so a window's timer with id 0 returns 1 though it is stored, and
    // must be killed, under 0. A new timer with id 5 returns 5; setting it again restarts it and
    // returns 1.
    return window ? (id ? id : 1) : id;
}

bool MessageQueue::killTimer(HWND window, UINT_PTR id) {
    // A WM_TIMER already taken from the queue is not recalled; none waits in it.
    return std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; }) != 0;
}

std::optional<Timer> MessageQueue::dueTimer(host::Millis now, const Accepts& accepts, bool remove) {
    Timer* first = nullptr;
    for (auto& t : timers_) {
        if (t.due > now || !accepts(t.window, WM_TIMER)) continue;
        // The strict comparison keeps the earlier entry when two timers are due at the same time.
        if (!first || t.due < first->due) first = &t;
    }
    if (!first) return std::nullopt;
    Timer fired = *first;
    // Counting from now drops missed ticks: a 50 ms timer due at 100 but seen at 230 fires once
    // and is next due at 280. `fired` is copied first and keeps the old due time.
    if (remove) first->due = now + first->elapse;
    return fired;
}

// Every timer counts here, whatever the loop's filter accepts. With no timers the result is empty,
// so no timer limits the wait.
std::optional<host::Millis> MessageQueue::nextDeadline() const {
    std::optional<host::Millis> deadline;
    for (auto& t : timers_) {
        if (!deadline || t.due < *deadline) deadline = t.due;
    }
    return deadline;
}

// Messages with a null window and a pending quit belong to the thread and stay.
void MessageQueue::forget(HWND window) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
    std::erase_if(posted_, [&](const MSG& m) { return m.hwnd == window; });
}

MessageQueue& messageQueue() { return session().queue(); }

MSG stampMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    host::Point pointer = session().display().pointer();
    return MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(session().display().now()),
               POINT{pointer.x, pointer.y}};
}

// The window procedure runs before this returns, without the queue. It may destroy the window, so
// `w` must not be used after the call. An unknown handle gives 0.
LRESULT sendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = windowOf(handle);
    if (!w || !w->proc) return 0;
    return w->proc(handle, message, wParam, lParam);
}

bool postMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null handle is allowed and makes a thread message; a handle that names no window is
    // refused.
    if (handle && !windowOf(handle)) return false;
    messageQueue().post(stampMessage(handle, message, wParam, lParam));
    return true;
}

}  // namespace win32

using namespace win32;

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    session().journal().call("PostMessageA", window, message, wParam, Hex{static_cast<std::uint64_t>(lParam)});
    return postMessage(window, message, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // For WM_SETTEXT lParam points to a string, so the journal shows the text. The line is written
    // before sending, so it precedes whatever the window procedure logs.
    if (message == WM_SETTEXT)
        session().journal().call("SendMessageA", window, message, wParam,
                                 Quoted{reinterpret_cast<LPCSTR>(lParam)});
    else
        session().journal().call("SendMessageA", window, message, wParam,
                                 Hex{static_cast<std::uint32_t>(lParam)});
    return sendMessage(window, message, wParam, lParam);
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    UINT vk = static_cast<UINT>(msg->wParam);
    char ch = 0;
    // Letter keys have upper-case codes and give lower-case characters: 'N' becomes 'n'. Keys not
    // listed here, such as the arrows, leave `ch` at 0 and produce no WM_CHAR.
    if (vk >= 'A' && vk <= 'Z') ch = static_cast<char>(vk - 'A' + 'a');
    else if (vk >= '0' && vk <= '9') ch = static_cast<char>(vk);
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_BACK)
        ch = static_cast<char>(vk);
    if (!ch) return FALSE;
    // The character comes right after its key, before anything posted later.
    messageQueue().postFirst(MSG{msg->hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)),
                                 msg->lParam, msg->time, msg->pt});
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    // A timer's procedure travels in lParam and is called in place of the window procedure. This
    // must come before the null window check, because thread timers have no window.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd) return 0;
    return sendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    session().journal().call("PostQuitMessage", exitCode);
    messageQueue().postQuit(exitCode);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    session().journal().call("SetTimer", window, id, elapse, reinterpret_cast<const void*>(proc));
    return setTimer(window, id, elapse, proc);
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    session().journal().call("KillTimer", window, id);
    return killTimer(window, id) ? TRUE : FALSE;
}

UINT_PTR win32::setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    // The queue knows no windows, so an unknown handle is turned away here, with 0 for failure.
    if (window && !windowOf(window)) return 0;
    return messageQueue().setTimer(window, id, elapse, proc, session().display().now());
}

bool win32::killTimer(HWND window, UINT_PTR id) { return messageQueue().killTimer(window, id); }
