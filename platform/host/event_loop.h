// The program's one wait: every descriptor and deadline of every back end (the X connection, the
// session bus and the tray items' connections), owned by the program's main and served on its
// thread. Start reading at waitOnce.
//
// A back end registers a source: before each wait it says which descriptors it wants watched and
// by when it must be woken (prepare); after the wait it is handed what became ready (serve). The
// loop alone builds the poll list and calls poll(), so nothing polls by hand and a program at rest
// (no source with a deadline) sleeps until a descriptor has something: no wake-up at rest.
#pragma once

#include <poll.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "host/display.h"

namespace host {

class EventLoop {
public:
    using Prepare = std::function<void(std::vector<pollfd>& fds, std::optional<Millis>& wake)>;
    using Serve = std::function<void(const std::vector<pollfd>& fds)>;
    struct Source {
        Prepare prepare;  // appends the descriptors it wants watched, lowers wake to its deadline
        Serve serve;      // reads what is ready of its own descriptors (others are skipped)
        // Before every wait that may sleep (not a mere look at what is ready), once every source
        // has prepared, so that what they send has gone out: the program is about to wait.
        std::function<void()> beforeSleep;
    };

    EventLoop() = default;
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Sources are prepared and served in the order they were added; the id removes one (also
    // from inside a serve: it is then not served this turn).
    int add(Source source);
    void remove(int id);

    // One wait, until a descriptor is ready, the deadline (on the steady clock; none: no limit)
    // or the earliest wake a source asked for, then every source served. A deadline already past
    // looks at what is ready without sleeping. False when poll itself failed (not a signal).
    bool waitOnce(std::optional<Millis> deadline);

    // The steady clock in milliseconds, which the displays on a real desktop and the bus count on.
    static Millis steadyMillis();

private:
    std::map<int, Source> sources_;
    int nextId_ = 1;
};

}  // namespace host
