#include "host/dbus/testing/session_bus.h"

#include "host/dbus/bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace host::dbus::testing {
namespace {

constexpr int kStartMillis = 15000;  // only a failing start takes this long

// The first line the daemon writes on the pipe, within the time left.
std::string readLine(int fd) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(kStartMillis);
    std::string line;
    for (;;) {
        // Recomputed at each turn, so that interrupted polls and partial lines use up one shared
        // limit rather than starting it anew.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, int(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return {};
        line.append(buffer, std::size_t(got));
        // A read may end in the middle of the address, so pieces are gathered until a newline
        // shows; what follows it is dropped.
        if (const auto end_of_line = line.find('\n'); end_of_line != std::string::npos) return line.substr(0, end_of_line);
    }
}

// The standard session bus, with every user allowed to connect where the policy says so, and a
// mandatory policy that refuses its names to every connection. Nobody may call the document
// portal: the portal frontend asks for it at start, and its activation would mount a FUSE file
// system in the runtime folder that outlives the bus (the tests need no documents).
std::string configFor(const SessionBus::Policy& policy) {
    std::string text =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n  <include>/usr/share/dbus-1/session.conf</include>\n";
    if (policy.anyUser) text += "  <policy context=\"default\"><allow user=\"*\"/></policy>\n";
    text += "  <policy context=\"mandatory\">\n";
    text += "    <deny send_destination=\"org.freedesktop.portal.Documents\"/>\n";
    for (const std::string& name : policy.namesRefused) text += "    <deny own=\"" + name + "\"/>\n";
    return text + "  </policy>\n</busconfig>\n";
}

}  // namespace

SessionBus::SessionBus(const Policy& policy) {
    configFolder_ = std::filesystem::temp_directory_path().string() + "/harnolt-bus-XXXXXX";
    if (!mkdtemp(configFolder_.data())) throw std::runtime_error("mkdtemp failed");
    std::ofstream(configFolder_ + "/session.conf") << configFor(policy);
    const std::string configArgument = "--config-file=" + configFolder_ + "/session.conf";
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        stop();
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon writes its address to descriptor 3 and its chatter nowhere.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"dbus-daemon", configArgument.c_str(), "--nofork", "--nopidfile", "--print-address=3", nullptr};
    const int failed = posix_spawnp(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (failed) {
        close(pipe_fds[0]);
        pid_ = 0;
        stop();
        throw std::runtime_error(std::string("cannot start dbus-daemon: ") + std::strerror(failed));
    }
    address_ = readLine(pipe_fds[0]);
    close(pipe_fds[0]);
    if (address_.empty()) {
        stop();
        throw std::runtime_error("dbus-daemon gave no address");
    }
}

bool serveUntil(const std::vector<Bus*>& buses, const std::function<bool()>& condition, int ms,
                const std::vector<int>& alsoOn) {
    const Millis end = monotonicMillis() + ms;
    for (;;) {
        // Dispatching comes before the check and the wait: a message already received may satisfy
        // the condition, and poll would not wake for it.
        for (Bus* bus : buses) bus->dispatch();
        if (condition()) return true;
        std::vector<pollfd> fds;
        for (int fd : alsoOn) fds.push_back(pollfd{fd, POLLIN, 0});
        std::optional<Millis> deadline = end;
        for (Bus* bus : buses) bus->prepareWait(fds, deadline);
        const Millis left = *deadline - monotonicMillis();
        // The deadline may be nearer than the caller's limit. Passing it only makes poll return at
        // once; the loop gives up, after a last check, when the caller's limit is over too.
        if (left < 0 && monotonicMillis() >= end) return condition();
        if (poll(fds.data(), fds.size(), int(std::max<Millis>(left, 0))) < 0 && errno != EINTR) return false;
        for (Bus* bus : buses) bus->afterWait(fds);
    }
}

void SessionBus::stop() {
    if (pid_) {
        kill(pid_, SIGTERM);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        // Cleared so that a second call, such as the destructor's after an explicit stop, does not
        // signal the old id.
        pid_ = 0;
    }
    if (!configFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(configFolder_, ignored);
        configFolder_.clear();
    }
}

SessionBusAddress::SessionBusAddress(const std::string& address) {
    if (const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        had_ = true;
        // Copied because setenv may invalidate the pointer; had_ tells a variable set to nothing
        // from one not set.
        previous_ = before;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

SessionBusAddress::~SessionBusAddress() {
    if (had_)
        setenv("DBUS_SESSION_BUS_ADDRESS", previous_.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace host::dbus::testing
