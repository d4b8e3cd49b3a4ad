// The computer a program runs on: what every machine back end provides to win32/.
//
// A machine holds registry hives, the Windows directory and its files, starts processes and
// takes the restart request. Win32 semantics (handles, error codes, access checks against the
// rights reported here) are written once in win32/.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/registry_tree.h"

namespace host {

enum class Hive { LocalMachine, CurrentUser };

// The Windows a 32-bit program finds itself on. Early32Bit lacks IsWow64Process and
// RegDeleteKeyExA (Windows 2000); Windows32Bit has both; on Windows64Bit the program runs under
// WOW64 and HKEY_LOCAL_MACHINE\Software has two views: the 64-bit one is the hive's own keys,
// the 32-bit one, which a 32-bit program sees unless it asks for the other, is kept under
// Software\WOW6432Node (Software\Classes is shared by both).
enum class WindowsKind { Early32Bit, Windows32Bit, Windows64Bit };
inline constexpr const char* kWow64Node = "WOW6432Node";

// Failed: the storage itself failed (an I/O error), which Windows reports as ERROR_GEN_FAILURE.
enum class FileResult { Deleted, NotFound, PathNotFound, AccessDenied, InUse, Failed };

// What a path is, as far as deleting it goes; read-only is the file attribute (on the disk
// prefix: no owner write bit).
struct FileAttributes {
    bool directory = false;
    bool readOnly = false;
};

// How a registry read or update went.
enum class RegistryStatus {
    Ok,
    AccessDenied,   // the user may not change this hive
    Damaged,        // the hive's storage cannot be read as a hive; it is never rewritten
    StorageFailed,  // the change could not be stored; nothing changed
};

// What CreateProcessA hands on; the pointer arguments the programs pass as null are flags here.
// The security and start-up records stay with win32 (win32/kernel_handles.h): no back end has a
// use for them.
struct ProcessRequest {
    std::optional<std::string> applicationName;
    std::optional<std::string> commandLine;
    bool inheritHandles = false;
    unsigned creationFlags = 0;
    bool hasEnvironment = false;       // false: the child inherits the caller's environment
    std::optional<std::string> currentDirectory;
};

struct ProcessStart {
    bool started = false;
    unsigned processId = 0;
    unsigned threadId = 0;
    unsigned error = 0;  // a Win32 error code when not started (ERROR_FILE_NOT_FOUND, ...)
};

class Machine {
public:
    virtual ~Machine() = default;

    // Reads the hive as it is stored now (a back end on disk re-reads a file that another
    // process changed). read is called once, unless the status is not Ok.
    virtual RegistryStatus readRegistry(Hive hive, const std::function<void(const RegistryTree&)>& read) = 0;
    // As readRegistry, for a read of one key: read may be shown a tree that holds only that key
    // with its values (and the keys above it), which a back end can find without the whole hive.
    virtual RegistryStatus readRegistryKey(Hive hive, std::string_view keyPath,
                                           const std::function<void(const RegistryTree&)>& read) {
        (void)keyPath;
        return readRegistry(hive, read);
    }
    // One atomic change: change sees the hive as stored now and answers whether it changed
    // anything; a back end stores a changed hive before it answers, and other processes' changes
    // made meanwhile are kept. On any status but Ok the hive is as it was.
    virtual RegistryStatus updateRegistry(Hive hive, const std::function<bool(RegistryTree&)>& change) = 0;
    // Whether the user may change this hive (KEY_WRITE access).
    virtual bool mayWriteRegistry(Hive hive) = 0;
    virtual WindowsKind windowsKind() = 0;

    // The Windows directory as a Windows path, or nothing when it cannot be had.
    virtual std::optional<std::string> windowsDirectory() = 0;
    virtual FileResult deleteFile(const std::string& windowsPath) = 0;
    // Nothing when the path is not there.
    virtual std::optional<FileAttributes> fileAttributes(const std::string& windowsPath) = 0;
    // Has the file deleted when the system next starts (for one a running program keeps): true
    // when the deletion is arranged. Windows keeps the request with the machine-wide settings, so
    // a user who may not change HKEY_LOCAL_MACHINE is refused.
    virtual bool deleteFileAtRestart(const std::string& windowsPath) = 0;

    virtual ProcessStart startProcess(const ProcessRequest& request) = 0;

    // The request to shut down and restart (ExitWindowsEx); false when refused. win32/ asks
    // only for a process that enabled the shutdown privilege.
    virtual bool requestRestart(unsigned flags) = 0;
    // Whether the user's processes hold the shutdown privilege (disabled until a process enables
    // it), as every user of a workstation does.
    virtual bool holdsShutdownPrivilege() = 0;
};

}  // namespace host
