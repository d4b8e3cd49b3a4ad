#include "prefix_tool.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "host/posix/host_path.h"
#include "host/posix/posix_machine.h"
#include "host/posix/prefix.h"
#include "main/standard_options.h"

namespace prefix_tool {
namespace {

constexpr const char* kHelp =
    "Usage: harnolt-prefix [--prefix DIR] COMMAND [ARGUMENTS]\n"
    "       harnolt-prefix --help | --version\n"
    "Sets up and edits a Harnolt prefix: the folder that holds a Windows-like computer\n"
    "(drive_c/ as C:, the registry hives system.reg and user.reg, and its settings).\n"
    "The prefix is DIR, else $HARNOLT_PREFIX, else ${XDG_DATA_HOME:-~/.local/share}/harnolt;\n"
    "install and start create it, uninstall works without it, every other command needs it.\n"
    "\n"
    "Commands:\n"
    "  install [--from DIR] [--browser PATH] [--no-autostart] [--force-folder]\n"
    "      Copies harnolt and harnuninst from DIR (default: this program's folder) to\n"
    "      C:\\Windows, registers them, sets the browser the launcher starts when none is\n"
    "      set (PATH sets it always; default: the desktop's web browser) and adds the\n"
    "      log-on entry to ${XDG_CONFIG_HOME:-~/.config}/autostart. In a Wayland session\n"
    "      on GNOME without the global shortcuts portal, also a custom shortcut of the\n"
    "      desktop: Ctrl+F12 runs hotkey.\n"
    "      Refuses /, the home folder and its parents, a path with control characters\n"
    "      or bytes that are not UTF-8, and a folder (not yet a prefix) that holds other\n"
    "      files: --force-folder makes the prefix beside them.\n"
    "  start\n"
    "      Starts the prefix's launcher (C:\\Windows\\harnolt.exe), installing Harnolt first\n"
    "      when the prefix lacks the programs beside this one or holds other ones, and waits\n"
    "      (2 seconds at most) until it says it is ready or ends; says which, and why it did\n"
    "      not start (status 1). Its output goes to the prefix's harnolt.log.\n"
    "  status\n"
    "      Says whether the prefix's launcher runs (its process), the browser it starts, how\n"
    "      it holds Ctrl+F12 and shows its icon, the log-on entry and the log's last lines.\n"
    "      Exit status 0 when the launcher runs, 3 when it does not.\n"
    "  hotkey\n"
    "      Hands the prefix's running launcher a press of Ctrl+F12, as its own hot key\n"
    "      would (what the desktop's key binding runs where no program may take a key for\n"
    "      itself, such as GNOME on Wayland). Fails when no launcher runs or it holds no\n"
    "      Ctrl+F12; removes the binding when the prefix no longer holds the launcher.\n"
    "  uninstaller\n"
    "      Starts the prefix's uninstaller, the command its Uninstall key names.\n"
    "  uninstall [--purge]\n"
    "      Ends the prefix's running launcher and removes what install added outside the\n"
    "      prefix: the log-on entry and menu entries of the user that name this prefix, and\n"
    "      the desktop's key binding; with --purge, the prefix's files too (and its\n"
    "      folder when that is then empty). The programs and their\n"
    "      registry entries inside the prefix are the uninstaller's to remove.\n"
    "  logon\n"
    "      Starts the programs of the Run keys of HKLM and HKCU, as at log-on, on this\n"
    "      prefix (they get HARNOLT_PREFIX).\n"
    "  reg query KEY [/v NAME | /ve] [/s]\n"
    "  reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]\n"
    "  reg delete KEY [/v NAME | /ve | /va] /f\n"
    "  reg import FILE\n"
    "  reg export KEY FILE [/y]\n"
    "      Reads and changes the registry as Windows' reg does. KEY starts with HKLM,\n"
    "      HKCU or HKCR (or their long names); TYPE is REG_SZ (default), REG_EXPAND_SZ,\n"
    "      REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY or REG_NONE.\n"
    "  path WINDOWS-PATH\n"
    "      Prints the host path a Windows path maps to, whether or not it exists.\n"
    "\n"
    "Exit status: 0 on success, 1 on failure, 2 on a usage error; status: 0 when the\n"
    "launcher runs, 3 when it does not.\n";

int runPath(const std::string& prefix, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) throw UsageError("path takes one Windows path");
    auto host = host::posix::hostPathOf(prefix, args[0]);
    if (!host) {
        err << "harnolt-prefix: path: " << args[0]
            << " is not an absolute path on drive C: or Z: (the prefix's drive_c and the host's /), such as "
               "C:\\Windows\\harnolt.exe\n";
        return kFailure;
    }
    out << *host << '\n';
    return kSuccess;
}

// A command line as the tool reads it: the options before the command, the command, its arguments.
struct Invocation {
    std::string prefix;
    std::string verb;
    std::vector<std::string> rest;
};

struct CommandRule {
    std::string_view name;
    bool takesArguments;
};
constexpr CommandRule kCommands[] = {{"install", true}, {"logon", false},    {"start", false}, {"status", false},
                                     {"uninstaller", false}, {"uninstall", true}, {"hotkey", true}, {"reg", true},
                                     {"path", true}};

// Nothing when an option answered by itself (--help, --version).
std::optional<Invocation> readInvocation(const std::vector<std::string>& args, std::ostream& out) {
    Invocation invocation;
    std::size_t i = 0;
    for (; i < args.size() && args[i].starts_with("-"); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            out << kHelp;
            return std::nullopt;
        }
        if (args[i] == "--version") {
            out << platform_main::versionLine("harnolt-prefix") << '\n';
            return std::nullopt;
        }
        if (args[i] == "--prefix" && i + 1 < args.size()) {
            invocation.prefix = args[++i];
        } else if (args[i].starts_with("--prefix=")) {
            invocation.prefix = args[i].substr(9);
        } else {
            throw UsageError("unknown option " + args[i]);
        }
        if (invocation.prefix.empty()) throw UsageError("--prefix needs a folder");
    }
    if (i == args.size()) throw UsageError("no command given");
    invocation.verb = args[i];
    invocation.rest.assign(args.begin() + long(i) + 1, args.end());
    return invocation;
}

void checkCommand(const Invocation& invocation) {
    const std::string& verb = invocation.verb;
    // The habit of other tools: the option after the command. Not for reg, whose data may be anything.
    if (verb != "reg" && verb != "path")
        for (const std::string& arg : invocation.rest)
            if (arg == "--prefix" || arg.starts_with("--prefix="))
                throw UsageError("--prefix goes before the command: harnolt-prefix --prefix DIR " + verb);
    const auto rule = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const CommandRule& command) { return command.name == verb; });
    if (rule == std::end(kCommands)) throw UsageError("unknown command " + verb);
    if (!rule->takesArguments && !invocation.rest.empty()) throw UsageError(verb + " takes no arguments");
}

int runCommand(const Invocation& invocation, std::ostream& out, std::ostream& err) {
    const std::string& verb = invocation.verb;
    const std::vector<std::string>& rest = invocation.rest;
    const std::string prefix = invocation.prefix.empty() ? host::posix::PosixMachine::defaultPrefix() : invocation.prefix;
    if (verb == "uninstall") return runUninstall(prefix, rest, out, err);
    if (verb == "hotkey") return runHotKey(prefix, rest, out, err);
    if (verb == "status") return runStatus(prefix, out);
    // Only install makes a prefix: a mistyped --prefix must not leave one behind.
    using Creation = host::posix::PosixMachine::Creation;
    if (verb != "install" && verb != "start" && !host::posix::prefixExists(prefix)) {
        err << "harnolt-prefix: there is no prefix in " << prefix << " ('harnolt-prefix --prefix " << prefix
            << " install' makes one)\n";
        return kFailure;
    }
    host::posix::PosixMachine machine(prefix, Creation::UseAsItIs);  // install makes it once it knows what to do
    if (verb == "install") return runInstall(machine, rest, out, err);
    if (verb == "logon") return runLogon(machine, err);
    if (verb == "start") return runStart(machine, out, err);
    if (verb == "uninstaller") return runUninstaller(machine, out, err);
    if (verb == "reg") return runReg(machine, rest, out, err);
    return runPath(machine.prefix(), rest, out, err);
}

}  // namespace

// Asks the kernel through /proc/self/exe, so the answer is absolute and does not depend on how the
// program was called or on the PATH. It is empty when the link cannot be read.
std::string executablePath() {
    char buffer[PATH_MAX];
    // readlink writes no closing zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

std::string launcherPath(const std::string& prefix) { return host::posix::windowsDirectoryPath(prefix) + "/harnolt.exe"; }

// For "/usr/bin/harnolt-prefix" this is "/usr/bin", where install looks for the programs unless
// --from is given. Without a path it falls back to the current folder.
std::string executableFolder() {
    std::string path = executablePath();
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        const std::optional<Invocation> invocation = readInvocation(args, out);
        if (!invocation) return kSuccess;
        checkCommand(*invocation);
        return runCommand(*invocation, out, err);
    } catch (const UsageError& e) {
        err << "harnolt-prefix: " << e.what() << "\nTry 'harnolt-prefix --help' for more information.\n";
        return kUsage;
    } catch (const std::exception& e) {
        err << "harnolt-prefix: " << e.what() << '\n';
        return kFailure;
    }
}

}  // namespace prefix_tool
