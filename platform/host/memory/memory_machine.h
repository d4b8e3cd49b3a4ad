// A machine held in memory, for tests: a test seeds it, runs a program on it and reads back what
// the program did to it (registry, files, process starts, restart requests).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/machine.h"
#include "host/windows_path.h"

namespace host {

// InUse: the file of a running program, or of a DLL one loaded.
enum class FileState { Present, ReadOnly, InUse };

class MemoryMachine : public Machine {
public:
    // One CreateProcessA that reached the machine, started or not.
    struct StartRecord {
        ProcessRequest request;
        ProcessStart result;
    };

    MemoryMachine();

    // .reg text with keys of HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and HKEY_CLASSES_ROOT (kept
    // under HKEY_LOCAL_MACHINE\Software\Classes). All or nothing: throws std::invalid_argument
    // naming the line on malformed text and then changes no hive.
    void seedRegistry(std::string_view regText);
    // Windows32Bit at first. On a Windows64Bit machine, keys of the 32-bit view are seeded and
    // looked at under HKEY_LOCAL_MACHINE\Software\WOW6432Node, as the platform keeps them.
    void setWindowsKind(WindowsKind kind) { windowsKind_ = kind; }
    void setRegistryWritable(Hive hive, bool writable);
    // Updates that would change the hive fail to be stored (StorageFailed) while set.
    void setRegistryUpdatesFail(Hive hive, bool fail);
    // Every read and update answers Damaged while set.
    void setRegistryDamaged(Hive hive, bool damaged);
    // How many updates changed the hive.
    int registryChangeCount(Hive hive) const;
    // How many reads looked at the hive (each a locked read on a real machine).
    int registryReadCount(Hive hive) const;
    // The hive itself, for a test to seed or look at directly.
    RegistryTree& registry(Hive hive) { return this->hive(hive).tree; }

    // Paths are Windows paths, compared without regard to case; '/' counts as '\'. A file's
    // folders exist from then on, so deleting a missing file there is "not found", elsewhere
    // "path not found".
    void addFile(const std::string& windowsPath, FileState state = FileState::Present);
    void addDirectory(const std::string& windowsPath);
    bool hasFile(std::string_view windowsPath) const;
    // The files whose deletion at the next start was arranged, as the program named them.
    const std::vector<std::string>& deletionsAtRestart() const { return deletionsAtRestart_; }
    // Any text, or nothing when the machine cannot tell; "C:\WINDOWS" at first.
    void setWindowsDirectory(std::optional<std::string> directory);
    // After `reads` more reads the directory becomes `next`, as when the system is changed
    // between a program's two reads of it.
    void changeWindowsDirectoryAfter(int reads, std::optional<std::string> next);

    // Application names that start (exact, without regard to case). Without an application
    // name, the first word of the command line names the program.
    void allowStart(const std::string& applicationName);
    // The error a start that is not allowed fails with; ERROR_FILE_NOT_FOUND at first.
    void setStartError(unsigned error);
    const std::vector<StartRecord>& starts() const { return starts_; }

    // Granted at first; every request that reaches the machine (from a process that enabled the
    // shutdown privilege) is recorded with its flags either way.
    void setRestartGranted(bool granted);
    // Held at first.
    void setShutdownPrivilegeHeld(bool held) { shutdownPrivilegeHeld_ = held; }
    const std::vector<unsigned>& restartRequests() const { return restartRequests_; }

    // Machine
    RegistryStatus readRegistry(Hive hive, const std::function<void(const RegistryTree&)>& read) override;
    RegistryStatus updateRegistry(Hive hive, const std::function<bool(RegistryTree&)>& change) override;
    bool mayWriteRegistry(Hive hive) override;
    WindowsKind windowsKind() override { return windowsKind_; }
    std::optional<std::string> windowsDirectory() override;
    FileResult deleteFile(const std::string& windowsPath) override;
    std::optional<FileAttributes> fileAttributes(const std::string& windowsPath) override;
    bool deleteFileAtRestart(const std::string& windowsPath) override;
    ProcessStart startProcess(const ProcessRequest& request) override;
    bool requestRestart(unsigned flags) override;
    bool holdsShutdownPrivilege() override { return shutdownPrivilegeHeld_; }

private:
    struct HiveState {
        RegistryTree tree;
        bool writable = true;
        bool updatesFail = false;
        bool damaged = false;
        int changes = 0;
        int reads = 0;
    };
    // Whether the folder is there: the root, a folder added, the Windows folder, or one that
    // holds a file or a program that starts.
    bool folderKnown(const WindowsPath& folder) const;
    HiveState& hive(Hive h) { return h == Hive::LocalMachine ? localMachine_ : currentUser_; }
    const HiveState& hive(Hive h) const { return h == Hive::LocalMachine ? localMachine_ : currentUser_; }

    WindowsKind windowsKind_ = WindowsKind::Windows32Bit;
    HiveState localMachine_;
    HiveState currentUser_;
    std::map<std::string, FileState> files_;  // by folded path
    std::set<std::string> directories_;       // folded
    std::vector<std::string> deletionsAtRestart_;
    std::optional<std::string> windowsDirectory_ = "C:\\WINDOWS";
    struct DirectoryChange {
        int reads;
        std::optional<std::string> next;
    };
    std::optional<DirectoryChange> directoryChange_;
    std::set<std::string> startable_;         // folded
    unsigned startError_ = 2;                 // ERROR_FILE_NOT_FOUND
    unsigned nextProcessId_ = 1000;
    std::vector<StartRecord> starts_;
    bool restartGranted_ = true;
    bool shutdownPrivilegeHeld_ = true;
    std::vector<unsigned> restartRequests_;
};

}  // namespace host
