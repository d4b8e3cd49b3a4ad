// The stand-in StatusNotifierWatcher as a program of its own, on $DBUS_SESSION_BUS_ADDRESS until
// SIGTERM or SIGINT: for measuring the launcher as an item by hand (bench/results.md) and for
// trying a build against it. Prints each item that registers. `--serve-uid N`: it takes the items
// of user N (the launcher of another user than its own, as a watcher of any user would).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>

#include <unistd.h>

#include "host/dbus/testing/session_bus.h"
#include "host/dbus/testing/stand_in_host.h"

namespace {
volatile std::sig_atomic_t stopping = 0;
void stop(int) { stopping = 1; }
}  // namespace

int main(int argc, char** argv) {
    const uid_t serves = argc == 3 && std::string(argv[1]) == "--serve-uid" ? uid_t(std::stoul(argv[2])) : getuid();
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address) {
        std::fprintf(stderr, "stand_in_watcher: DBUS_SESSION_BUS_ADDRESS is not set\n");
        return 1;
    }
    struct sigaction action{};
    action.sa_handler = stop;  // no SA_RESTART: the wait's poll returns
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    try {
        host::dbus::testing::StandInWatcher watcher(address, serves);
        std::set<std::string> told;
        host::dbus::testing::serveUntil({&watcher.bus()}, [&] {
            for (const std::string& item : watcher.items())
                if (told.insert(item).second) std::printf("registered %s\n", item.c_str());
            std::fflush(stdout);
            return stopping != 0 || !watcher.bus().connected();
        }, 1 << 30);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stand_in_watcher: %s\n", e.what());
        return 1;
    }
    return 0;
}
