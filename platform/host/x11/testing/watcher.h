// Waits that end on what the probe hears, a change in a watched folder (inotify) or a grab the
// grab watch recorded, each bounded; what sends no event (/proc, a reaped child) is looked at again
// after a short turn. Shared by the end-to-end tests and the demonstration.
#pragma once

#include <sys/inotify.h>

#include <functional>
#include <string>

#include "host/x11/testing/x_server.h"

namespace host::x11::testing {

class GrabWatch;

class Watcher {
public:
    explicit Watcher(Probe& probe, GrabWatch* grabs = nullptr);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    static constexpr uint32_t kChanges = IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE;
    void watchFolder(const std::string& folder, uint32_t mask = kChanges);
    // Checks the condition whenever something is heard, at least every kTurnMillis, for at most ms.
    bool waitFor(const std::function<bool()>& condition, int ms = kWaitMillis);

    static constexpr int kTurnMillis = 25;

private:
    Probe& probe_;
    GrabWatch* grabs_;
    int inotify_ = -1;
};

}  // namespace host::x11::testing
