/*
 * Repeats a condition until it holds or time runs out, sleeping between checks on the probe's
 * connection, the inotify descriptor and, if given, the grab watch. Events are only wake-ups: they
 * are thrown away unread.
 */
#include "host/x11/testing/watcher.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "host/x11/testing/grab_watch.h"

namespace host::x11::testing {

Watcher::Watcher(Probe& probe, GrabWatch* grabs)
    : probe_(probe), grabs_(grabs), inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

Watcher::~Watcher() {
    if (inotify_ >= 0) close(inotify_);
}

void Watcher::watchFolder(const std::string& folder, uint32_t mask) { inotify_add_watch(inotify_, folder.c_str(), mask); }

bool Watcher::waitFor(const std::function<bool()>& condition, int ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        xcb_flush(probe_.get());
        while (xcb_generic_event_t* e = xcb_poll_for_event(probe_.get())) std::free(e);
        // Everything queued is drained before the condition is checked, so a change that comes
        // after the check still wakes the poll.
        char buffer[4096];
        while (read(inotify_, buffer, sizeof buffer) > 0) {
        }
        if (condition()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        // Without a grab watch the descriptor is -1, which poll ignores.
        pollfd fds[] = {{xcb_get_file_descriptor(probe_.get()), POLLIN, 0}, {inotify_, POLLIN, 0},
                        {grabs_ ? grabs_->descriptor() : -1, POLLIN, 0}};
        poll(fds, 3, int(std::min<long long>(left, kTurnMillis)));
    }
}

}  // namespace host::x11::testing
