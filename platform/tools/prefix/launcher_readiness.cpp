#include "launcher_readiness.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace prefix_tool {
namespace {

Readiness interpret(const std::string& line) {
    Readiness readiness;
    const std::size_t colon = line.find(": ");
    const std::string said = colon == std::string::npos ? line : line.substr(colon + 2);
    for (auto [word, kind] : {std::pair{"ready ", Readiness::Kind::Ready}, std::pair{"ended ", Readiness::Kind::Ended}})
        if (said.starts_with(word)) {
            readiness.kind = kind;
            readiness.said = said.substr(std::string(word).size());
        }
    return readiness;
}

}  // namespace

LauncherState launcherStateOf(const std::string& said) {
    LauncherState state;
    const std::size_t hotKey = said.find("hot key "), tray = said.find("; tray icon: ");
    const std::size_t from = hotKey == std::string::npos ? 0 : hotKey + 8;
    state.hotKey = said.substr(from, tray == std::string::npos ? std::string::npos : tray - from);
    if (tray != std::string::npos) state.trayIcon = said.substr(tray + 13);
    return state;
}

Readiness awaitReadiness(int pipeReader, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::string text;
    Readiness readiness{Readiness::Kind::TimedOut, {}};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd waiting{pipeReader, POLLIN, 0};
        const int ready = poll(&waiting, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[512];
        const ssize_t n = read(pipeReader, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            readiness.kind = Readiness::Kind::Silent;
            break;
        }
        text.append(buffer, std::size_t(n));
        if (const std::size_t end = text.find('\n'); end != std::string::npos) {
            readiness = interpret(text.substr(0, end));
            break;
        }
    }
    close(pipeReader);
    return readiness;
}

}  // namespace prefix_tool
