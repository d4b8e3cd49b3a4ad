// The line a program says once it is ready, for whoever started it (harnolt-prefix start reads
// it from a pipe) and for the log (harnolt-prefix status reads it there):
//   harnolt: ready (process 1234): hot key Ctrl+F12: X grab; tray icon: XEmbed
// or, from a program that ends before it is ready, on the pipe alone:
//   harnolt: ended (status 0): it found the window "Harnolt" (Tform1) of another program
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "host/desktop/desktop.h"

namespace host::desktop {
namespace {

void writeLine(int fd, const std::string& line) {
    if (fd < 0) return;
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n <= 0) break;  // the starter stopped listening
        done += std::size_t(n);
    }
    close(fd);
}

}  // namespace

void Desktop::noteHotKey(const HotKey& key, const std::string& route) {
    hotKeyState_ = hotKeyName(key.modifiers, key.vk) + ": " + route;
}

void Desktop::reportReadiness() {
    readinessReported_ = true;
    const std::string line = programName_ + ": ready (process " + std::to_string(getpid()) + "): hot key " +
                             (hotKeyState_.empty() ? std::string("none") : hotKeyState_) + "; tray icon: " +
                             (trayState_.empty() ? std::string("none") : trayState_) + "\n";
    if (!hotKeyState_.empty() || !trayState_.empty()) std::fputs(line.c_str(), stderr);
    writeLine(std::exchange(readinessFd_, -1), line);
}

void Desktop::reportEnd(int status, const std::string& why) {
    std::string line = programName_ + ": ended (status " + std::to_string(status) + ")";
    if (!why.empty()) line += ": " + why;
    else if (!foundWindow_.empty()) line += ": it found the window " + foundWindow_ + " of another program";
    writeLine(std::exchange(readinessFd_, -1), line + "\n");
}

}  // namespace host::desktop
