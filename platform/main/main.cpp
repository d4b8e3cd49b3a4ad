// The programs' real main, as a C runtime would hold it: picks the machine on disk (the prefix
// from $HARNOLT_PREFIX or the default) and the X display ($DISPLAY), then runs the program's
// WinMain on them. The exit status is the program's; a platform failure (no display, a prefix
// that cannot be made) is one line on standard error and status 1.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "host/portal/hot_key_service_name.h"
#include "host/posix/posix_machine.h"
#include "host/x11/x11_display.h"
#include "main/command_tail.h"
#include "main/standard_options.h"
#include "main/win_main.h"
#include "runtime/runtime.h"
#include "win32/resources.h"

// The program's resources, compiled into it by harnolt_resources().
const win32::ResourceModule& harnoltResources();

namespace {

// "harnolt" for /prefix/drive_c/windows/harnolt.exe: the name errors and WM_CLASS carry.
std::string programName(const char* argv0) {
    std::string_view name = argv0 && *argv0 ? argv0 : "harnolt";
    if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".exe") name.remove_suffix(4);
    return std::string(name);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = programName(argc > 0 ? argv[0] : nullptr);
    if (auto status = platform_main::answerStandardOption(program, argc, argv, std::cout)) return *status;
    try {
        host::posix::PosixMachine machine;
        host::x11::X11Display display(program);
        // Where the desktop lets no program take a hot key, its own key binding reaches this
        // prefix's launcher through the tool.
        display.offerHotKeyService(host::portal::hotKeyServiceName(machine.prefix()),
                                   host::portal::hotKeyBindCommand("harnolt-prefix", machine.prefix()));
        return runtime::runProgram(machine, display, platform_main::winMain(platform_main::commandTail(argc, argv)),
                                   &harnoltResources());
    } catch (const host::DisplayUnavailable& e) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
    }
    return 1;
}
