// The computer a program runs on: what every machine back end provides to win32/.
//
// A machine holds registry hives, the Windows directory and its files, starts processes and
// takes the restart request. Win32 semantics (handles, error codes, access checks against the
// rights reported here) are written once in win32/.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/registry_tree.h"

namespace host {

enum class Hive { LocalMachine, CurrentUser };

enum class FileResult { Deleted, NotFound, PathNotFound, AccessDenied, InUse };

// What CreateProcessA hands on; the pointer arguments the programs pass as null are flags here.
// The records come as their bytes (host/ does not know win32's types), so a back end or a test
// can see every field the program filled in.
struct ProcessRequest {
    std::optional<std::string> applicationName;
    std::optional<std::string> commandLine;
    bool inheritHandles = false;
    unsigned creationFlags = 0;
    bool hasEnvironment = false;       // false: the child inherits the caller's environment
    std::optional<std::string> currentDirectory;
    std::optional<std::vector<std::uint8_t>> processAttributes;  // SECURITY_ATTRIBUTES, or null
    std::optional<std::vector<std::uint8_t>> threadAttributes;   // SECURITY_ATTRIBUTES, or null
    std::vector<std::uint8_t> startupInfo;                       // STARTUPINFOA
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

    virtual RegistryTree& registry(Hive hive) = 0;
    // Whether the user may change this hive (KEY_WRITE access).
    virtual bool mayWriteRegistry(Hive hive) = 0;
    // Called after win32 changed a hive, so a back end on disk can store it.
    virtual void registryChanged(Hive hive) = 0;

    // The Windows directory as a Windows path, or nothing when it cannot be had.
    virtual std::optional<std::string> windowsDirectory() = 0;
    virtual FileResult deleteFile(const std::string& windowsPath) = 0;

    virtual ProcessStart startProcess(const ProcessRequest& request) = 0;

    // The request to shut down and restart (ExitWindowsEx); false when refused.
    virtual bool requestRestart(unsigned flags) = 0;
};

}  // namespace host
