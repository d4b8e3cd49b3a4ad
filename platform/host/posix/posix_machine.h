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
    RegistryStatus readRegistryKey(Hive hive, std::string_view keyPath,
                                   const std::function<void(const RegistryTree&)>& read) override;
    RegistryStatus updateRegistry(Hive hive, const std::function<bool(RegistryTree&)>& change) override;
    bool mayWriteRegistry(Hive hive) override;
    std::optional<std::string> windowsDirectory() override;
    FileResult deleteFile(const std::string& windowsPath) override;
    std::optional<FileAttributes> fileAttributes(const std::string& windowsPath) override;
    // Linux lets a running program's file go at once, so it goes now; one that cannot is removed
    // at the prefix's restart (prefix_restart.h).
    bool deleteFileAtRestart(const std::string& windowsPath) override;
    ProcessStart startProcess(const ProcessRequest& request) override;
    // Runs the prefix's restart-command, not waiting for it; without one, restarts the prefix
    // (prefix_restart.h).
    bool requestRestart(unsigned flags) override;
    // The restart-command decides whether a restart happens; any process of the prefix may ask.
    bool holdsShutdownPrivilege() override { return true; }
    // A prefix is a 32-bit Windows, with one view of its registry.
    WindowsKind windowsKind() override { return WindowsKind::Windows32Bit; }

    // Programs started from now on write their output to the prefix's log (program_log.h).
    void logProgramOutput() { logOutput_ = true; }
    // The next program started gets this descriptor (a pipe's writing end) as its descriptor 3
    // and HARNOLT_READY_FD=3, where it says when it is ready.
    void handReadinessTo(int pipeWriter) { readyFd_ = pipeWriter; }

private:
    HiveFile& hive(Hive h) { return h == Hive::LocalMachine ? system_ : user_; }

    std::string prefix_;
    HiveFile system_;
    HiveFile user_;
    std::vector<std::string> childSettings_;  // "NAME=value" for every program started
    bool logOutput_ = false;
    int readyFd_ = -1;
};

}  // namespace host::posix
