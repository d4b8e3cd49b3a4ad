#include "host/posix/logon_programs.h"

namespace host::posix {

std::vector<LogonFailure> startLogonPrograms(Machine& machine) {
    std::vector<LogonFailure> failures;
    const std::pair<Hive, const char*> hives[] = {{Hive::LocalMachine, "HKEY_LOCAL_MACHINE"},
                                                  {Hive::CurrentUser, "HKEY_CURRENT_USER"}};
    for (auto [hive, rootName] : hives) {
        const std::string key = std::string(rootName) + "\\" + kRunKey;
        std::vector<std::pair<std::string, std::string>> commands;  // value name, command line
        RegistryStatus status = machine.readRegistry(hive, [&](const RegistryTree& tree) {
            for (const std::string& name : tree.valueNames(kRunKey)) {
                if (auto commandLine = regStringText(*tree.value(kRunKey, name))) commands.emplace_back(name, *commandLine);
            }
        });
        if (status != RegistryStatus::Ok) {
            LogonFailure failure;
            failure.hive = hive;
            failure.key = key;
            failure.unreadable = status;
            failures.push_back(failure);
            continue;
        }
        for (const auto& [name, commandLine] : commands) {
            ProcessRequest request;
            request.commandLine = commandLine;
            ProcessStart start = machine.startProcess(request);
            if (start.started) continue;
            LogonFailure failure;
            failure.hive = hive;
            failure.key = key;
            failure.name = name;
            failure.commandLine = commandLine;
            failure.error = start.error;
            failures.push_back(failure);
        }
    }
    return failures;
}

}  // namespace host::posix
