// start and uninstaller: what the menu entries run. start starts the prefix's launcher,
// installing Harnolt there first when it is not; uninstaller runs the uninstall command that the
// prefix's registry holds, as a Windows control panel does.
#include <algorithm>
#include <sys/stat.h>

#include "host/posix/posix_machine.h"
#include "host/posix/prefix.h"
#include "prefix_tool.h"

namespace prefix_tool {
namespace {

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harnolt";

int startProgram(host::posix::PosixMachine& machine, const std::string& commandLine, std::ostream& err) {
    host::ProcessRequest request;
    request.commandLine = commandLine;
    host::ProcessStart start = machine.startProcess(request);
    if (start.started) return kSuccess;
    err << "harnolt-prefix: cannot start " << commandLine << " (Win32 error " << start.error << ")\n";
    return kFailure;
}

}  // namespace

int runStart(host::posix::PosixMachine& machine, std::ostream& out, std::ostream& err) {
    struct stat st {};
    const std::string launcher = host::posix::windowsDirectoryPath(machine.prefix()) + "/harnolt.exe";
    if (stat(launcher.c_str(), &st) != 0) {
        if (int status = runInstall(machine, {}, out, err); status != kSuccess) return status;
    }
    return startProgram(machine, "C:\\Windows\\harnolt.exe", err);
}

int runUninstaller(host::posix::PosixMachine& machine, std::ostream& err) {
    std::optional<std::string> command;
    machine.readRegistry(host::Hive::LocalMachine, [&](const host::RegistryTree& tree) {
        if (auto value = tree.value(kUninstallKey, "UninstallString"); value && (value->type == 1 || value->type == 2))
            command.emplace(value->data.begin(), std::find(value->data.begin(), value->data.end(), 0));
    });
    if (!command || command->empty()) {
        err << "harnolt-prefix: Harnolt is not installed in " << machine.prefix() << '\n';
        return kFailure;
    }
    return startProgram(machine, *command, err);
}

}  // namespace prefix_tool
