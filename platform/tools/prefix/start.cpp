// start and uninstaller: what the menu entries run. start starts the prefix's launcher,
// installing Harnolt there first when it is not, or not these programs; uninstaller runs the uninstall command that the
// prefix's registry holds, as a Windows control panel does, and once it has ended with the launcher gone from the
// prefix, removes what install added to the desktop. What they start writes to the prefix's log.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/posix/posix_machine.h"
#include "host/posix/prefix.h"
#include "host/posix/held_processes.h"
#include "host/posix/program_log.h"
#include "launcher_readiness.h"
#include "prefix_tool.h"

namespace prefix_tool {
namespace {

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harnolt";
// Long enough for a launcher on a busy desktop; a user waits no longer for a menu entry.
constexpr std::chrono::milliseconds kReadinessPatience{2000};

// In blocks: the programs are megabytes, and a menu entry's user waits for this.
bool sameContent(const std::string& a, const std::string& b) {
    std::error_code error;
    if (std::filesystem::file_size(a, error) != std::filesystem::file_size(b, error) || error) return false;
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    std::vector<char> one(1 << 16), other(1 << 16);
    while (first && second) {
        first.read(one.data(), std::streamsize(one.size()));
        second.read(other.data(), std::streamsize(other.size()));
        if (first.gcount() != second.gcount() || !std::equal(one.begin(), one.begin() + first.gcount(), other.begin()))
            return false;
    }
    return first.eof() && second.eof();
}

host::ProcessStart startProgram(host::posix::PosixMachine& machine, const std::string& commandLine, std::ostream& err) {
    machine.logProgramOutput();
    host::ProcessRequest request;
    request.commandLine = commandLine;
    host::ProcessStart start = machine.startProcess(request);
    if (!start.started) err << "harnolt-prefix: cannot start " << commandLine << " (Win32 error " << start.error << ")\n";
    return start;
}

// What the launcher cannot do without: a registry it can read and the browser's command in it
// (it would only show "Open Regsitry Error" and end).
std::optional<std::string> whatThePrefixLacks(host::posix::PosixMachine& machine) {
    bool browserSet = false;
    const host::RegistryStatus status = machine.readRegistry(host::Hive::LocalMachine, [&](const host::RegistryTree& tree) {
        browserSet = tree.value(kHttpCommandKey, "").has_value();
    });
    if (status != host::RegistryStatus::Ok)
        return "its registry hive " + machine.hivePath(host::Hive::LocalMachine) +
               " cannot be read; move it away (the programs' registry entries go with it) and run 'harnolt-prefix install'";
    if (!browserSet)
        return "no browser is set (HKCR\\http\\shell\\open\\command is missing); 'harnolt-prefix install --browser PATH' "
               "sets one";
    return std::nullopt;
}

// What the launcher wrote to the log since `from` (where the log ended before it started).
std::string logSince(const std::string& prefix, std::uintmax_t from) {
    std::ifstream in(host::posix::programLogPath(prefix), std::ios::binary);
    in.seekg(0, std::ios::end);
    if (std::uintmax_t(in.tellg()) < from) from = 0;  // it was moved aside for a new one
    in.seekg(std::streamoff(from));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The display a process of ours was started on ($DISPLAY in its environment).
std::string displayOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    for (std::string entry; std::getline(in, entry, '\0');)
        if (entry.starts_with("DISPLAY=")) return entry.substr(8);
    return {};
}

std::string displayName() {
    const char* display = std::getenv("DISPLAY");
    return display && *display ? display : "(none)";
}

// A launcher of the prefix on our display, but for the one that just ended.
std::optional<pid_t> launcherOnThisDisplay(const std::string& launcher, pid_t justEnded) {
    for (pid_t pid : host::posix::processesRunningFrom(launcher))
        if (pid != justEnded && displayOf(pid) == displayName()) return pid;
    return std::nullopt;
}

int reportReady(const std::string& said, std::ostream& out, std::ostream& err) {
    out << "Harnolt runs " << said << '\n';
    const LauncherState state = launcherStateOf(said);
    if (state.hotKey == "none" && state.trayIcon == "none") {
        err << "harnolt-prefix: the launcher took no hot key and shows no icon: it may be showing a message; close it "
               "and see 'harnolt-prefix status'\n";
        return kFailure;
    }
    if (state.hotKey.find("refused") != std::string::npos)
        err << "harnolt-prefix: Ctrl+F12 does nothing while this launcher runs (" << state.hotKey
            << "); close the program or desktop shortcut that holds the key, then close Harnolt from its icon and start "
               "it again\n";
    return kSuccess;
}

int reportEnded(const Readiness& heard, const std::string& log, std::ostream& err) {
    if (heard.said.find("it found the window") != std::string::npos) {
        err << "harnolt-prefix: Harnolt did not start: another launcher already runs on display " << displayName()
            << " (one runs per display); close it from its tray icon first ('harnolt-prefix status' says whether it is "
               "this prefix's)\n";
    } else if (heard.said.find("cannot open display") != std::string::npos) {
        const std::size_t colon = heard.said.find(": ");
        err << "harnolt-prefix: Harnolt did not start: " << heard.said.substr(colon + 2)
            << "; start it in a desktop session, where DISPLAY names the display\n";
    } else if (heard.kind == Readiness::Kind::Ended) {
        err << "harnolt-prefix: Harnolt ended at once " << heard.said << '\n';
        if (!log.empty()) err << "Its log says:\n" << log;
    } else {
        err << "harnolt-prefix: Harnolt ended before it was ready; "
            << (log.empty() ? std::string("its log says nothing\n") : "its log says:\n" + log);
    }
    return kFailure;
}

}  // namespace

// An install is needed where the prefix lacks the programs or holds others than those beside this
// tool (the package was upgraded since, or the programs rebuilt). Then the launcher is started
// and listened to, a moment at most, until it says it is ready or ends.
int runStart(host::posix::PosixMachine& machine, std::ostream& out, std::ostream& err) {
    const std::string windows = host::posix::windowsDirectoryPath(machine.prefix());
    const std::string from = executableFolder();
    if (!sameContent(from + "/harnolt", windows + "/harnolt.exe") ||
        !sameContent(from + "/harnuninst", windows + "/harnuninst.exe")) {
        if (int status = runInstall(machine, {}, out, err); status != kSuccess) return status;
    }
    if (auto lack = whatThePrefixLacks(machine)) {
        err << "harnolt-prefix: Harnolt cannot run in " << machine.prefix() << ": " << *lack << '\n';
        return kFailure;
    }
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    std::error_code error;
    const std::uintmax_t logEnd = std::filesystem::file_size(host::posix::programLogPath(machine.prefix()), error);
    machine.handReadinessTo(pipe[1]);
    const host::ProcessStart started = startProgram(machine, "C:\\Windows\\harnolt.exe", err);
    close(pipe[1]);
    if (!started.started) {
        close(pipe[0]);
        return kFailure;
    }
    const Readiness heard = awaitReadiness(pipe[0], kReadinessPatience);
    switch (heard.kind) {
        case Readiness::Kind::Ready: return reportReady(heard.said, out, err);
        case Readiness::Kind::TimedOut:
            out << "Harnolt started, but had not said it was ready after " << kReadinessPatience.count() / 1000
                << " seconds; its log: " << host::posix::programLogPath(machine.prefix()) << '\n';
            return kSuccess;
        case Readiness::Kind::Ended:
        case Readiness::Kind::Silent: break;
    }
    // The launcher it found may be this prefix's own: then there is nothing to do. Looked for once
    // the one that said it ends has ended, with what it runs meanwhile (a leak checker's tracer is a
    // process of its program): that would be taken for a launcher of the prefix.
    if (heard.said.find("it found the window") != std::string::npos) {
        host::posix::awaitEndOf(pid_t(started.processId), kReadinessPatience);
        if (auto running = launcherOnThisDisplay(launcherPath(machine.prefix()), pid_t(started.processId))) {
            out << "Harnolt already runs from this prefix (process " << *running << ")\n";
            return kSuccess;
        }
    }
    return reportEnded(heard, logSince(machine.prefix(), error ? 0 : logEnd), err);
}

int runUninstaller(host::posix::PosixMachine& machine, std::ostream& out, std::ostream& err) {
    std::optional<std::string> command;
    machine.readRegistry(host::Hive::LocalMachine, [&](const host::RegistryTree& tree) {
        if (auto value = tree.value(kUninstallKey, "UninstallString")) command = host::regStringText(*value);
    });
    if (!command || command->empty()) {
        err << "harnolt-prefix: Harnolt is not installed in " << machine.prefix() << '\n';
        return kFailure;
    }
    const host::ProcessStart start = startProgram(machine, *command, err);
    if (!start.started) return kFailure;
    // The uninstaller knows nothing of the desktop: what install added there goes once the
    // prefix no longer holds the launcher (not when the user cancelled or the removal failed).
    host::posix::awaitEndOf(pid_t(start.processId));
    std::error_code error;
    if (std::filesystem::exists(launcherPath(machine.prefix()), error)) return kSuccess;
    return runUninstall(machine.prefix(), {}, out, err);
}

}  // namespace prefix_tool
