// status: what state the prefix's Harnolt is in, as its user would ask: whether the launcher
// runs, the browser it starts, how it holds Ctrl+F12 and shows its icon (as it said when it
// became ready, host/desktop/readiness.cpp), the log-on entry and the end of the log. Exit status 0
// when the launcher runs, 3 when it does not (as LSB init scripts and systemctl status answer).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop_entry.h"
#include "host/posix/host_path.h"
#include "host/posix/posix_machine.h"
#include "host/posix/prefix.h"
#include "host/posix/held_processes.h"
#include "host/posix/program_log.h"
#include "launcher_readiness.h"
#include "prefix_tool.h"

namespace prefix_tool {
namespace {

constexpr int kNotRunning = 3;
constexpr std::size_t kLogLines = 5;

// The program of an open command: the quoted start, else its first word (install writes the
// quoted form).
std::string programOf(const std::string& command) {
    const std::size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    if (command[start] == '"') return command.substr(start + 1, command.find('"', start + 1) - start - 1);
    return command.substr(start, command.find_first_of(" \t", start) - start);
}

void showBrowser(host::posix::PosixMachine& machine, std::ostream& out) {
    std::optional<std::string> command;
    const host::RegistryStatus status = machine.readRegistry(host::Hive::LocalMachine, [&](const host::RegistryTree& tree) {
        if (auto value = tree.value(kHttpCommandKey, "")) command = host::regStringText(*value);
    });
    if (status != host::RegistryStatus::Ok) {
        out << "Browser:      unknown: " << machine.hivePath(host::Hive::LocalMachine) << " cannot be read\n";
        return;
    }
    if (!command) {
        out << "Browser:      none set ('harnolt-prefix install --browser PATH' sets one)\n";
        return;
    }
    out << "Browser:      " << *command << '\n';
    const std::string program = programOf(*command);
    const std::optional<std::string> host = host::posix::hostPathOf(machine.prefix(), program);
    std::error_code error;
    out << "              starts " << (host ? *host : program)
        << (!host                                   ? " (not a path on drive C: or Z:)"
            : std::filesystem::exists(*host, error) ? ""
                                                    : " (there is no such file)")
        << '\n';
}

// The launcher's readiness line in the log (the newest of its process), what follows "): ".
std::optional<std::string> readinessOf(const std::string& prefix, pid_t pid) {
    const std::string wanted = ": ready (process " + std::to_string(pid) + "): ";
    std::optional<std::string> said;
    for (const std::string& path : {host::posix::programLogPath(prefix) + ".1", host::posix::programLogPath(prefix)}) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            if (const std::size_t at = line.find(wanted); at != std::string::npos) said = line.substr(at + wanted.size());
    }
    return said;
}

void showLauncher(const std::string& prefix, const std::vector<pid_t>& launchers, std::ostream& out) {
    if (launchers.empty()) {
        out << "Launcher:     not running ('harnolt-prefix --prefix " << prefix << " start' starts it)\n";
        return;
    }
    for (pid_t pid : launchers) {
        out << "Launcher:     running (process " << pid << ")\n";
        const std::optional<std::string> said = readinessOf(prefix, pid);
        if (!said) {
            out << "Hot key:      unknown (it was not started by harnolt-prefix, so its log does not say)\n";
            continue;
        }
        const LauncherState state = launcherStateOf(*said);
        out << "Hot key:      " << state.hotKey
            << (state.holdsHotKey() ? " (held by the launcher)" : " (not held: Ctrl+F12 does nothing)") << '\n';
        if (state.trayIcon) out << "Tray icon:    " << *state.trayIcon << '\n';
    }
}

void showLogonEntry(const std::string& prefix, std::ostream& out) {
    const std::vector<std::string> entries = entriesForPrefix(autostartFolder(), prefix);
    if (entries.empty()) out << "Log-on entry: none (it does not start at log-on; 'harnolt-prefix install' adds it)\n";
    for (const std::string& entry : entries) out << "Log-on entry: " << entry << '\n';
}

void showLog(const std::string& prefix, std::ostream& out) {
    const std::string lines = host::posix::lastLogLines(prefix, kLogLines);
    out << "Log:          " << host::posix::programLogPath(prefix) << (lines.empty() ? " (empty or absent)\n" : "\n");
    std::istringstream text(lines);
    for (std::string line; std::getline(text, line);) out << "    " << line << '\n';
}

}  // namespace

int runStatus(const std::string& prefix, std::ostream& out) {
    if (!host::posix::prefixExists(prefix)) {
        out << "Prefix:       " << prefix << " (there is none: 'harnolt-prefix --prefix " << prefix
            << " install' makes one)\n";
        return kNotRunning;
    }
    const std::vector<pid_t> launchers =
        host::posix::processesRunningFrom(launcherPath(prefix));
    out << "Prefix:       " << prefix << '\n';
    showLauncher(prefix, launchers, out);
    host::posix::PosixMachine machine(prefix, host::posix::PosixMachine::Creation::UseAsItIs);
    showBrowser(machine, out);
    showLogonEntry(prefix, out);
    showLog(prefix, out);
    return launchers.empty() ? kNotRunning : kSuccess;
}

}  // namespace prefix_tool
