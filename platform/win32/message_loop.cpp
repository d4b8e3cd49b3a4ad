// Taking messages out of the queue (message_loop.h).
//
// Messages come out in the order Windows makes them: posted messages (and the quit message once
// none is left), input already delivered by the display, painting of windows that need it, then
// WM_TIMER for the first due timer. Only when there is nothing of these does GetMessage wait on
// the display, until input comes or the next timer is due.
#include "win32/message_loop.h"

#include "win32/frame.h"
#include "win32/input_router.h"
#include "win32/message_queue.h"
#include "win32/session.h"
#include "win32/window_table.h"

namespace win32 {
namespace {

bool matchesFilter(HWND target, UINT message, HWND filter, UINT min, UINT max) {
    auto& table = windowTable();
    if (filter && target != filter) {
        bool descendant = false;
        for (Window* w = table.find(target); w && w->parent; w = table.find(w->parent)) {
            if (w->parent == filter) descendant = true;
        }
        if (!descendant) return false;
    }
    if (min == 0 && max == 0) return true;
    return message >= min && message <= max;
}

bool treeNeedsPaint(const Window& w) {
    if (w.needsPaint || w.framePending) return true;
    for (auto child : w.children) {
        if (Window* c = windowTable().find(child); c && (c->style & WS_VISIBLE) && treeNeedsPaint(*c))
            return true;
    }
    return false;
}

// Paints and shows every visible top-level window whose pixels are out of date.
void presentPending() {
    auto& table = windowTable();
    for (auto handle : std::vector<HWND>(table.topLevel())) {
        Window* w = table.find(handle);
        if (w && (w->style & WS_VISIBLE) && treeNeedsPaint(*w)) presentTopLevel(handle);
    }
}

}  // namespace

bool nextMessage(MSG& out, HWND filter, UINT min, UINT max, bool remove, bool wait) {
    auto& queue = messageQueue();
    auto& display = session().display();
    const MessageQueue::Accepts accepts = [&](HWND target, UINT message) {
        return matchesFilter(target, message, filter, min, max);
    };
    for (;;) {
        if (auto posted = queue.nextPosted(accepts, remove)) {
            out = *posted;
            return true;
        }
        if (!filter && ((min == 0 && max == 0) || (WM_QUIT >= min && WM_QUIT <= max))) {
            if (auto code = queue.quit(remove)) {
                out = stampMessage(nullptr, WM_QUIT, static_cast<WPARAM>(*code), 0);
                return true;
            }
        }
        if (auto event = display.nextInput(display.now())) {
            routeInput(*event);
            continue;
        }
        presentPending();
        if (queue.hasPosted()) continue;
        if (auto t = queue.dueTimer(display.now(), accepts, remove)) {
            out = stampMessage(t->window, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc));
            return true;
        }
        if (!wait) return false;
        if (auto event = display.nextInput(queue.nextDeadline())) routeInput(*event);
    }
}

}  // namespace win32

using namespace win32;

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    nextMessage(*msg, window, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg) return FALSE;
    return nextMessage(*msg, window, filterMin, filterMax, (remove & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

