#include "main/win_main.h"

#include <vector>

#include "win32api/entry.h"

namespace platform_main {

runtime::Entry winMain(std::string commandLine, int showCommand) {
    return [commandLine = std::move(commandLine), showCommand] {
        // WinMain may write into its command line, as on Windows: it gets its own copy.
        std::vector<char> text(commandLine.begin(), commandLine.end());
        text.push_back('\0');
        return WinMain(win32::session().instance(), nullptr, text.data(), showCommand);
    };
}

}  // namespace platform_main
