// The program's WinMain as the entry of a run. Only what links a program (its WinMain, its own or
// its class library's) may call it, so it lives here at the top, in an object library the mains
// link whole: the runtime below knows entries, not programs.
#pragma once

#include <string>

#include "runtime/runtime.h"
#include "win32api/user_windows.h"

namespace platform_main {

// Calls WinMain with this command line (the text after the program's name) and show command.
runtime::Entry winMain(std::string commandLine, int showCommand = SW_SHOWDEFAULT);

}  // namespace platform_main
