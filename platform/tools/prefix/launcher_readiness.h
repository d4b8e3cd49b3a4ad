// What start hears from the launcher it started on the readiness pipe (host/desktop/readiness.cpp):
// the line it says when it is ready or why it ended before, or nothing.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace prefix_tool {

struct Readiness {
    enum class Kind {
        Ready,     // "harnolt: ready (process N): hot key ...; tray icon: ..."
        Ended,     // "harnolt: ended (status S)[: why]"
        Silent,    // the pipe closed without a line: it ended (or was killed) before it could say
        TimedOut,  // still nothing when the time was up: it runs, not yet ready
    };
    Kind kind = Kind::Silent;
    std::string said;  // what follows "ready " or "ended ", the line's program name and newline cut off
};

// What a ready launcher says of itself ("hot key Ctrl+F12: X grab; tray icon: XEmbed"): how it
// holds the hot key ("none", or why it could not) and how it shows its icon.
struct LauncherState {
    std::string hotKey;
    std::optional<std::string> trayIcon;
    bool holdsHotKey() const { return hotKey != "none" && hotKey.find("refused") == std::string::npos; }
};
// From the ready line's text after "ready " or after its "(process N): ".
LauncherState launcherStateOf(const std::string& said);

// Reads one line from the pipe, waiting in poll up to `patience`; closes the pipe.
Readiness awaitReadiness(int pipeReader, std::chrono::milliseconds patience);

}  // namespace prefix_tool
