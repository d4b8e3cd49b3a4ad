// The programs' real main, as a C runtime would hold it: picks the machine on disk (the prefix
// from $HARNOLT_PREFIX or the default) and the X display ($DISPLAY) with the desktop's routes in
// front of it (host/desktop/), all waiting in one event loop that main owns, then runs the
// program's WinMain on them. The exit status is the program's; a platform failure (no display, a
// prefix that cannot be made) is one line on standard error and status 1. A starter that hands it
// a pipe as $HARNOLT_READY_FD hears there once it is ready, or why it ended before
// (host/desktop/readiness.cpp).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "host/desktop/desktop.h"
#include "host/event_loop.h"
#include "host/portal/hot_key_service_name.h"
#include "host/posix/posix_machine.h"
#include "host/x11/x11_display.h"
#include "main/command_tail.h"
#include "main/standard_options.h"
#include "main/win_main.h"
#include "runtime/runtime.h"
#include "win32/resource_module.h"

// The program's resources, compiled into it by harnolt_resources().
const win32::ResourceModule& harnoltResources();

namespace {

// "harnolt" for /prefix/drive_c/windows/harnolt.exe: the name errors and WM_CLASS carry.
std::string programName(const char* argv0) {
    std::string_view name = argv0 && *argv0 ? argv0 : "harnolt";
    // A host path, or the Windows one a program of the prefix was started by (C:\\Windows\\harnolt.exe).
    if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".exe") name.remove_suffix(4);
    return std::string(name);
}

// The descriptor, taken out of the environment so that the programs this one starts never see it.
int takeReadinessDescriptor() {
    const char* text = std::getenv("HARNOLT_READY_FD");
    if (!text) return -1;
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    unsetenv("HARNOLT_READY_FD");
    if (*end || end == text || fd < 3 || fcntl(int(fd), F_SETFD, FD_CLOEXEC) != 0) return -1;
    return int(fd);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = programName(argc > 0 ? argv[0] : nullptr);
    if (auto status = platform_main::answerStandardOption(program, argc, argv, std::cout)) return *status;
    host::EventLoop loop;
    host::x11::X11Display x11(loop, program);
    host::desktop::Desktop display(x11, loop, program);
    display.reportReadinessTo(takeReadinessDescriptor());
    try {
        host::posix::PosixMachine machine;
        // Where the desktop lets no program take a hot key, its own key binding reaches this
        // prefix's launcher through the tool.
        display.offerHotKeyService(host::portal::hotKeyServiceName(machine.prefix()),
                                   host::portal::hotKeyBindCommand("harnolt-prefix", machine.prefix()));
        const int status = runtime::runProgram(machine, display,
                                               platform_main::winMain(platform_main::commandTail(argc, argv)),
                                               &harnoltResources());
        if (!display.readinessReported()) display.reportEnd(status, "");
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
        if (!display.readinessReported()) display.reportEnd(1, e.what());
    }
    return 1;
}
