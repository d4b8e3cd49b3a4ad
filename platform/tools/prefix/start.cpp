// start and uninstaller: what the menu entries run. start starts the prefix's launcher,
// installing Harnolt there first when it is not, or not these programs; uninstaller runs the uninstall command that the
// prefix's registry holds, as a Windows control panel does, and once it has ended with the launcher gone from the
// prefix, removes what install added to the desktop. What they start writes to the prefix's log.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/posix/posix_machine.h"
#include "host/posix/prefix.h"
#include "host/posix/prefix_processes.h"
#include "prefix_tool.h"

namespace prefix_tool {
namespace {

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harnolt";

bool sameContent(const std::string& a, const std::string& b) {
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    if (!first || !second) return false;
    return std::equal(std::istreambuf_iterator<char>(first), {}, std::istreambuf_iterator<char>(second), {});
}

host::ProcessStart startProgram(host::posix::PosixMachine& machine, const std::string& commandLine, std::ostream& err) {
    machine.logProgramOutput();
    host::ProcessRequest request;
    request.commandLine = commandLine;
    host::ProcessStart start = machine.startProcess(request);
    if (!start.started) err << "harnolt-prefix: cannot start " << commandLine << " (Win32 error " << start.error << ")\n";
    return start;
}

}  // namespace

// An install is needed where the prefix lacks the programs or holds others than those beside this
// tool (the package was upgraded since, or the programs rebuilt).
int runStart(host::posix::PosixMachine& machine, std::ostream& out, std::ostream& err) {
    const std::string windows = host::posix::windowsDirectoryPath(machine.prefix());
    const std::string from = executableFolder();
    if (!sameContent(from + "/harnolt", windows + "/harnolt.exe") ||
        !sameContent(from + "/harnuninst", windows + "/harnuninst.exe")) {
        if (int status = runInstall(machine, {}, out, err); status != kSuccess) return status;
    }
    return startProgram(machine, "C:\\Windows\\harnolt.exe", err).started ? kSuccess : kFailure;
}

int runUninstaller(host::posix::PosixMachine& machine, std::ostream& out, std::ostream& err) {
    std::optional<std::string> command;
    machine.readRegistry(host::Hive::LocalMachine, [&](const host::RegistryTree& tree) {
        if (auto value = tree.value(kUninstallKey, "UninstallString"); value && (value->type == 1 || value->type == 2))
            command.emplace(value->data.begin(), std::find(value->data.begin(), value->data.end(), 0));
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
    if (std::filesystem::exists(host::posix::windowsDirectoryPath(machine.prefix()) + "/harnolt.exe", error)) return kSuccess;
    return runUninstall(machine.prefix(), {}, out, err);
}

}  // namespace prefix_tool
