// The thread's message queue: sending, posting, the loop's GetMessage and PeekMessage, timers.
//
// Messages come out in the order Windows makes them: posted messages (and the quit message once
// none is left), input already delivered by the display, painting of windows that need it, then
// WM_TIMER for the first due timer. Only when there is nothing of these does GetMessage wait on
// the display, until input comes or the next timer is due.
#include <algorithm>
#include <cstring>

#include "win32/errors.h"
#include "win32/frame.h"
#include "win32/input_router.h"
#include "win32/session.h"
#include "win32/window_manager.h"

namespace win32 {
namespace {

bool matchesFilter(HWND target, UINT message, HWND filter, UINT min, UINT max) {
    if (filter && target != filter) {
        bool descendant = false;
        for (Window* w = windowManager().find(target); w && w->parent; w = windowManager().find(w->parent)) {
            if (w->parent == filter) descendant = true;
        }
        if (!descendant) return false;
    }
    if (min == 0 && max == 0) return true;
    return message >= min && message <= max;
}

MSG stamp(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    host::Point pointer = session().display().pointer();
    return MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(session().display().now()),
               POINT{pointer.x, pointer.y}};
}

bool treeNeedsPaint(const Window& w) {
    if (w.needsPaint || w.framePending) return true;
    for (auto child : w.children) {
        if (Window* c = windowManager().find(child); c && (c->style & WS_VISIBLE) && treeNeedsPaint(*c))
            return true;
    }
    return false;
}

// Paints and shows every visible top-level window whose pixels are out of date.
void presentPending() {
    auto& wm = windowManager();
    for (auto handle : std::vector<HWND>(wm.topLevel)) {
        Window* w = wm.find(handle);
        if (w && (w->style & WS_VISIBLE) && treeNeedsPaint(*w)) presentTopLevel(handle);
    }
}

Timer* dueTimer(HWND filter, UINT min, UINT max) {
    host::Millis now = session().display().now();
    Timer* first = nullptr;
    for (auto& t : windowManager().timers) {
        if (t.due > now || !matchesFilter(t.window, WM_TIMER, filter, min, max)) continue;
        if (!first || t.due < first->due) first = &t;
    }
    return first;
}

std::optional<host::Millis> nextDeadline() {
    std::optional<host::Millis> deadline;
    for (auto& t : windowManager().timers) {
        if (!deadline || t.due < *deadline) deadline = t.due;
    }
    return deadline;
}

bool nextMessage(MSG& out, HWND filter, UINT min, UINT max, bool remove, bool wait) {
    auto& wm = windowManager();
    auto& display = session().display();
    for (;;) {
        for (auto it = wm.posted.begin(); it != wm.posted.end(); ++it) {
            if (!matchesFilter(it->hwnd, it->message, filter, min, max)) continue;
            out = *it;
            if (remove) wm.posted.erase(it);
            return true;
        }
        if (wm.quitPosted && !filter && ((min == 0 && max == 0) || (WM_QUIT >= min && WM_QUIT <= max))) {
            out = stamp(nullptr, WM_QUIT, static_cast<WPARAM>(wm.quitCode), 0);
            if (remove) wm.quitPosted = false;
            return true;
        }
        if (auto event = display.nextInput(display.now())) {
            routeInput(*event);
            continue;
        }
        presentPending();
        if (!wm.posted.empty()) continue;
        if (Timer* t = dueTimer(filter, min, max)) {
            out = stamp(t->window, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc));
            // One WM_TIMER per due timer: the next is due a whole interval after this one.
            if (remove) t->due = display.now() + t->elapse;
            return true;
        }
        if (!wait) return false;
        if (auto event = display.nextInput(nextDeadline())) routeInput(*event);
    }
}

}  // namespace

LRESULT sendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = windowOf(handle);
    if (!w || !w->proc) return 0;
    return w->proc(handle, message, wParam, lParam);
}

bool postMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (handle && !windowOf(handle)) return false;
    windowManager().posted.push_back(stamp(handle, message, wParam, lParam));
    return true;
}

}  // namespace win32

using namespace win32;

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    session().journal().call("PostMessageA", window, message, wParam, Hex{static_cast<std::uint64_t>(lParam)});
    return postMessage(window, message, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT)
        session().journal().call("SendMessageA", window, message, wParam,
                                 Quoted{reinterpret_cast<LPCSTR>(lParam)});
    else
        session().journal().call("SendMessageA", window, message, wParam,
                                 Hex{static_cast<std::uint32_t>(lParam)});
    return sendMessage(window, message, wParam, lParam);
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    nextMessage(*msg, window, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg) return FALSE;
    return nextMessage(*msg, window, filterMin, filterMax, (remove & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    UINT vk = static_cast<UINT>(msg->wParam);
    char ch = 0;
    if (vk >= 'A' && vk <= 'Z') ch = static_cast<char>(vk - 'A' + 'a');
    else if (vk >= '0' && vk <= '9') ch = static_cast<char>(vk);
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_BACK)
        ch = static_cast<char>(vk);
    if (!ch) return FALSE;
    // The character comes right after its key, before anything posted later.
    auto& posted = windowManager().posted;
    posted.push_front(MSG{msg->hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), msg->lParam,
                          msg->time, msg->pt});
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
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
    auto& wm = windowManager();
    wm.quitPosted = true;
    wm.quitCode = exitCode;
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
    auto& wm = windowManager();
    if (window && !windowOf(window)) return 0;
    elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
    if (!window) id = wm.nextTimerId++;
    host::Millis due = session().display().now() + elapse;
    for (auto& t : wm.timers) {
        if (t.window == window && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = due;
            return window ? 1 : id;
        }
    }
    wm.timers.push_back(Timer{window, id, elapse, proc, due});
    return window ? (id ? id : 1) : id;
}

bool win32::killTimer(HWND window, UINT_PTR id) {
    auto removed = std::erase_if(windowManager().timers,
                                 [&](const Timer& t) { return t.window == window && t.id == id; });
    // A WM_TIMER already taken from the queue is not recalled; none waits in it.
    return removed != 0;
}
