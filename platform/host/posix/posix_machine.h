// The real machine on a Linux computer: a prefix on disk (see prefix.h) with its two hives,
// its drive C: and the host's files on Z:, and real processes.
#pragma once

#include <string>
#include <vector>

#include "host/machine.h"
#include "host/posix/hive_file.h"
#include "host/posix/prefix.h"

namespace host::posix {

class PosixMachine : public Machine {
public:
    enum class Creation { MakeMissingParts, UseAsItIs };
    // Creates what is missing of the prefix unless told not to; throws std::runtime_error when it
    // cannot. Programs it starts get HARNOLT_PREFIX set to it.
    explicit PosixMachine(std::string prefix = defaultPrefix(), Creation creation = Creation::MakeMissingParts);
    static std::string defaultPrefix();

    const std::string& prefix() const { return prefix_; }
    const std::string& hivePath(Hive h) { return hive(h).path(); }

    RegistryStatus readRegistry(Hive hive, const std::function<void(const RegistryTree&)>& read) override;
    RegistryStatus updateRegistry(Hive hive, const std::function<bool(RegistryTree&)>& change) override;
    bool mayWriteRegistry(Hive hive) override;
    std::optional<std::string> windowsDirectory() override;
    FileResult deleteFile(const std::string& windowsPath) override;
    std::optional<FileAttributes> fileAttributes(const std::string& windowsPath) override;
    // Linux lets a running program's file go at once, so it goes now.
    bool deleteFileAtRestart(const std::string& windowsPath) override;
    ProcessStart startProcess(const ProcessRequest& request) override;
    // Runs the prefix's restart-command, not waiting for it; refused when none is set.
    bool requestRestart(unsigned flags) override;
    // The restart-command decides whether a restart happens; any process of the prefix may ask.
    bool holdsShutdownPrivilege() override { return true; }
    // A prefix is a 32-bit Windows, with one view of its registry.
    WindowsKind windowsKind() override { return WindowsKind::Windows32Bit; }

private:
    HiveFile& hive(Hive h) { return h == Hive::LocalMachine ? system_ : user_; }

    std::string prefix_;
    HiveFile system_;
    HiveFile user_;
    std::vector<std::string> childSettings_;  // "NAME=value" for every program started
};

}  // namespace host::posix
