#include "host/event_loop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace host {

Millis EventLoop::steadyMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int EventLoop::add(Source source) {
    const int id = nextId_++;
    sources_.emplace(id, std::move(source));
    return id;
}

void EventLoop::remove(int id) { sources_.erase(id); }

bool EventLoop::waitOnce(std::optional<Millis> deadline) {
    const Millis start = steadyMillis();
    const bool mayRest = !deadline || *deadline > start;
    std::vector<pollfd> fds;
    std::optional<Millis> wake = mayRest ? deadline : std::optional<Millis>(start);
    std::vector<int> order;
    for (auto& [id, source] : sources_) order.push_back(id);
    for (int id : order)
        if (auto it = sources_.find(id); it != sources_.end() && it->second.prepare) it->second.prepare(fds, wake);
    if (mayRest)
        for (int id : order)
            if (auto it = sources_.find(id); it != sources_.end() && it->second.beforeSleep) it->second.beforeSleep();
    const int timeout = wake ? int(std::clamp<Millis>(*wake - steadyMillis(), 0, 1 << 30)) : -1;
    if (poll(fds.data(), fds.size(), timeout) < 0) return errno == EINTR;
    for (int id : order)
        if (auto it = sources_.find(id); it != sources_.end() && it->second.serve) it->second.serve(fds);
    return true;
}

}  // namespace host
