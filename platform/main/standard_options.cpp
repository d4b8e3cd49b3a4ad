#include "main/standard_options.h"

#include <string_view>

namespace platform_main {
namespace {

struct ProgramHelp {
    std::string_view name;
    std::string_view text;  // after the usage line
};

constexpr std::string_view kPrefixText =
    "It runs in a prefix, the folder of a Windows-like computer: $HARNOLT_PREFIX, else\n"
    "${XDG_DATA_HOME:-~/.local/share}/harnolt (made when missing; 'harnolt-prefix install' sets\n"
    "it up). It needs an X display ($DISPLAY).\n";

constexpr ProgramHelp kPrograms[] = {
    {"harnolt",
     "Starts the default web browser when Ctrl+F12 is pressed, from anywhere on the desktop.\n"
     "It shows no window: its icon in the system tray offers Disable/Enable and Close. Only one\n"
     "runs on a display at a time.\n"},
    {"harnuninst",
     "Removes Harnolt from its prefix: the installed programs and their registry entries, with a\n"
     "progress bar, then offers to restart the computer.\n"},
};

}  // namespace

std::string versionLine(const std::string& program) {
    return program + " (Harnolt) " HARNOLT_VERSION;
}

std::optional<int> answerStandardOption(const std::string& program, int argc, const char* const* argv,
                                        std::ostream& out) {
    // A second argument makes even --help part of the program's own tail, so "--help --version"
    // starts the program.
    if (argc != 2 || !argv[1]) return std::nullopt;
    const std::string_view option = argv[1];
    if (option == "--version") {
        out << versionLine(program) << '\n';
        return 0;
    }
    if (option != "--help") return std::nullopt;
    out << "Usage: " << program << " [--help | --version | COMMAND-TAIL]\n";
    for (const ProgramHelp& help : kPrograms)
        if (help.name == program) out << help.text;
    out << kPrefixText
        << "Any arguments but exactly --help or --version go to the program as its command line,\n"
           "as on Windows. The exit status is the program's; 1 when it cannot start.\n"
           "See " << program << "(1).\n";
    return 0;
}

}  // namespace platform_main
