// start and uninstaller: what the menu entries run. start starts the prefix's launcher,
// installing Harnolt there first when it is not, or not these programs; uninstaller runs the uninstall command that the
// prefix's registry holds, as a Windows control panel does.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "host/posix/posix_machine.h"
#include "host/posix/prefix.h"
#include "prefix_tool.h"

namespace prefix_tool {
namespace {

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harnolt";

bool sameContent(const std::string& a, const std::string& b) {
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    if (!first || !second) return false;
    return std::equal(std::istreambuf_iterator<char>(first), {}, std::istreambuf_iterator<char>(second), {});
}

int startProgram(host::posix::PosixMachine& machine, const std::string& commandLine, std::ostream& err) {
    host::ProcessRequest request;
    request.commandLine = commandLine;
    host::ProcessStart start = machine.startProcess(request);
    if (start.started) return kSuccess;
    err << "harnolt-prefix: cannot start " << commandLine << " (Win32 error " << start.error << ")\n";
    return kFailure;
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
