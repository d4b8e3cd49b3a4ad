#include "host/posix/posix_machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "host/command_line.h"
#include "host/posix/host_path.h"
#include "host/posix/prefix.h"
#include "host/posix/prefix_restart.h"
#include "host/posix/process_start.h"
#include "host/posix/program_log.h"
#include "host/windows_path.h"

namespace host::posix {
namespace {

constexpr unsigned kErrorPathNotFound = 3;
constexpr unsigned kErrorDirectory = 267;  // ERROR_DIRECTORY: the current directory is not one

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

std::string folderOf(const std::string& hostPath) {
    std::size_t slash = hostPath.rfind('/');
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// The program a start names: the application name, else the command line's first word.
std::string programOf(const ProcessRequest& request) {
    if (request.applicationName && !request.applicationName->empty()) return *request.applicationName;
    if (!request.commandLine) return {};
    auto words = splitCommandLine(*request.commandLine);
    return words.empty() ? std::string() : words.front();
}

ProcessStart failed(unsigned error) {
    ProcessStart start;
    start.error = error;
    return start;
}

// A relative prefix is taken from the folder the machine starts in, once: later changes of the
// working folder (a program started in another) do not move it.
std::string absolute(std::string path) {
    if (path.starts_with('/')) return path;
    char cwd[PATH_MAX];
    return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

}  // namespace

PosixMachine::PosixMachine(std::string prefix, Creation creation)
    : prefix_(absolute(std::move(prefix))),
      system_(systemHivePath(prefix_), "HKEY_LOCAL_MACHINE"),
      user_(userHivePath(prefix_), "HKEY_CURRENT_USER"),
      // What every program started here is told: it runs on this prefix.
      childSettings_{"HARNOLT_PREFIX=" + prefix_} {
    if (creation == Creation::MakeMissingParts) createPrefix(prefix_);
}

std::string PosixMachine::defaultPrefix() { return defaultPrefixDirectory(); }

RegistryStatus PosixMachine::readRegistry(Hive h, const std::function<void(const RegistryTree&)>& read) {
    return hive(h).read(read);
}

RegistryStatus PosixMachine::readRegistryKey(Hive h, std::string_view keyPath,
                                             const std::function<void(const RegistryTree&)>& read) {
    return hive(h).readKey(keyPath, read);
}

RegistryStatus PosixMachine::updateRegistry(Hive h, const std::function<bool(RegistryTree&)>& change) {
    return hive(h).update(change);
}

bool PosixMachine::mayWriteRegistry(Hive h) { return hive(h).mayWrite(); }

std::optional<std::string> PosixMachine::windowsDirectory() { return "C:\\Windows"; }

FileResult PosixMachine::deleteFile(const std::string& windowsPath) {
    auto path = hostPathOf(prefix_, windowsPath);
    if (!path || parseWindowsPath(windowsPath)->isRoot()) return FileResult::PathNotFound;
    struct stat st {};
    if (lstat(path->c_str(), &st) != 0) {
        if (errno == ENOENT) return isDirectory(folderOf(*path)) ? FileResult::NotFound : FileResult::PathNotFound;
        return errno == ENOTDIR ? FileResult::PathNotFound
             : errno == EACCES  ? FileResult::AccessDenied
                                : FileResult::Failed;
    }
    // A folder, or a file without its owner's write bit: our form of the read-only attribute.
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))) return FileResult::AccessDenied;
    // A file a running process executes goes like any other: the process keeps its copy.
    if (unlink(path->c_str()) == 0) return FileResult::Deleted;
    switch (errno) {
        case ENOENT: return FileResult::NotFound;
        case ENOTDIR: return FileResult::PathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return FileResult::AccessDenied;
        case EBUSY:
        case ETXTBSY: return FileResult::InUse;
        default: return FileResult::Failed;
    }
}

std::optional<FileAttributes> PosixMachine::fileAttributes(const std::string& windowsPath) {
    auto path = hostPathOf(prefix_, windowsPath);
    struct stat st {};
    if (!path || lstat(path->c_str(), &st) != 0) return std::nullopt;
    return FileAttributes{.directory = S_ISDIR(st.st_mode),
                          .readOnly = !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)};
}

bool PosixMachine::deleteFileAtRestart(const std::string& windowsPath) {
    const FileResult result = deleteFile(windowsPath);
    if (result == FileResult::Deleted || result == FileResult::NotFound) return true;
    // Windows notes it with the machine-wide settings: who may not change them is refused.
    return mayWriteRegistry(Hive::LocalMachine) && scheduleRemovalAtRestart(prefix_, windowsPath);
}

ProcessStart PosixMachine::startProcess(const ProcessRequest& request) {
    const int ready = std::exchange(readyFd_, -1);  // for this start alone, whether it starts or not
    const std::string program = programOf(request);
    auto path = hostPathOf(prefix_, program);
    if (!path) return failed(kErrorPathNotFound);
    // The command line's first word without an extension may name its .exe; an application
    // name is taken as given.
    const bool fromCommandLine = !request.applicationName || request.applicationName->empty();
    const std::vector<std::string> components = parseWindowsPath(program)->components;
    if (fromCommandLine && !exists(*path) && !components.empty() &&
        components.back().find('.') == std::string::npos) {
        auto withExe = hostPathOf(prefix_, program + ".exe");
        if (exists(*withExe)) path = withExe;
    }
    if (!exists(folderOf(*path))) return failed(kErrorPathNotFound);

    std::optional<std::string> directory;
    if (request.currentDirectory) {
        directory = hostPathOf(prefix_, *request.currentDirectory);
        if (!directory || !isDirectory(*directory)) return failed(kErrorDirectory);
    }
    std::vector<std::string> arguments;
    if (request.commandLine) arguments = splitCommandLine(*request.commandLine);
    if (arguments.empty()) arguments.push_back(program);

    std::vector<std::string> settings = childSettings_;
    HandedOn handedOn;
    if (logOutput_) handedOn.output = openProgramLog(prefix_);  // none: the output goes where it went
    if (ready >= 0) {
        handedOn.extra = ready;
        settings.push_back("HARNOLT_READY_FD=3");
    }
    Spawned spawned = spawnDetached(*path, arguments, directory, settings, false, handedOn);
    if (handedOn.output >= 0) close(handedOn.output);
    if (spawned.pid < 0) return failed(win32ErrorOf(spawned.error));
    ProcessStart start;
    start.started = true;
    start.processId = unsigned(spawned.pid);
    start.threadId = unsigned(spawned.pid);  // the main thread's id is the process id
    return start;
}

bool PosixMachine::requestRestart(unsigned) {
    auto command = readSetting(prefix_, "restart-command");
    auto arguments = command ? splitCommandLine(*command) : std::vector<std::string>{};
    if (arguments.empty()) {
        const bool logging = std::exchange(logOutput_, true);  // what the restart starts writes to the log
        restartPrefix(*this, prefix_);
        logOutput_ = logging;
        return true;
    }
    // A host command: a bare name is looked up in PATH, as a shell would.
    const bool searchPath = arguments.front().find('/') == std::string::npos;
    return spawnDetached(arguments.front(), arguments, std::nullopt, childSettings_, searchPath).pid >= 0;
}

}  // namespace host::posix
