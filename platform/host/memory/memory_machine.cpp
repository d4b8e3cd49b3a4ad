#include "host/memory/memory_machine.h"

#include <stdexcept>
#include <utility>

#include "host/command_line.h"
#include "host/reg_text.h"
#include "host/text.h"
#include "host/windows_path.h"

namespace host {
namespace {

constexpr std::string_view kClassesRoot = "HKEY_CLASSES_ROOT";
constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";
// HKEY_CLASSES_ROOT has no hive of its own here: a key such as HKEY_CLASSES_ROOT\http is stored as
// Software\Classes\http in the local machine hive.
constexpr std::string_view kClassesUnderLocalMachine = "HKEY_LOCAL_MACHINE\\Software\\Classes";

// A root name at the start of a key line's inside, followed by the end of the name.
bool namesRoot(std::string_view inner, std::string_view root) {
    // The character after the name must end it, so HKEY_CURRENT_USERX does not pass for
    // HKEY_CURRENT_USER. The size test comes first because the name may be the last thing in the
    // text, with nothing there to index.
    return startsWithIgnoringCase(inner, root) &&
           (inner.size() == root.size() || inner[root.size()] == '\\' || inner[root.size()] == ']');
}

// The form paths are compared in; "" for a text that names no file on a drive.
std::string pathKey(std::string_view path) {
    auto parsed = parseWindowsPath(path);
    return parsed ? parsed->key() : std::string();
}

// The program a start names: the application name, or else the command line's first word. A
// name that is no path on a drive is kept as written, folded, so a test can still refuse it.
std::string programKey(const ProcessRequest& request) {
    std::string program;
    // An empty application name counts as none, and the command line decides. A name that is not
    // empty wins even when the command line names another program.
    if (request.applicationName && !request.applicationName->empty()) {
        program = *request.applicationName;
    } else if (request.commandLine) {
        auto args = splitCommandLine(*request.commandLine);
        if (!args.empty()) program = args.front();
    }
    std::string key = pathKey(program);
    return key.empty() ? foldCase(program) : key;
}

}  // namespace

MemoryMachine::MemoryMachine() = default;

void MemoryMachine::seedRegistry(std::string_view regText) {
    // One text per hive, each line at its own number so errors name the right line: a line of
    // the other hive is blank there. The header, comments and anything before the first key go
    // to both.
    std::string localMachine;
    std::string currentUser;
    // The target outlives the loop pass: value lines and their continuations go wherever the last
    // key line pointed.
    enum class Target { Both, LocalMachine, CurrentUser } target = Target::Both;
    bool continues = false;
    for (std::size_t start = 0; start <= regText.size();) {
        std::size_t end = regText.find('\n', start);
        if (end == std::string_view::npos) end = regText.size();
        std::string line(regText.substr(start, end - start));
        start = end + 1;

        std::string_view text = trimmed(line);
        // The line after a trailing backslash is data, even if it begins with '['. Key lines and
        // comments never start a continuation, whatever they end with.
        const bool continuation = continues;
        continues = !text.empty() && text[0] != ';' && text[0] != '[' && text.back() == '\\';
        if (!continuation && !text.empty() && text[0] == '[') {
            std::string_view inner = text.substr(1);
            // This views a literal and not the line, so it stays valid when the line is rewritten
            // below. It carries the mark of a key deletion: [-HKEY_CLASSES_ROOT\http] becomes
            // [-HKEY_LOCAL_MACHINE\Software\Classes\http].
            std::string_view minus = !inner.empty() && inner[0] == '-' ? "-" : "";
            inner.remove_prefix(minus.size());
            if (namesRoot(inner, kClassesRoot)) {
                // `text` views `line`: it is not used after this.
                line = "[" + std::string(minus) + std::string(kClassesUnderLocalMachine) +
                       std::string(inner.substr(kClassesRoot.size()));
                target = Target::LocalMachine;
            } else if (namesRoot(inner, kCurrentUser)) {
                target = Target::CurrentUser;
            } else {
                target = Target::LocalMachine;  // whose merge refuses a root it does not know
            }
        }
        localMachine += (target != Target::CurrentUser ? line : std::string()) + '\n';
        currentUser += (target != Target::LocalMachine ? line : std::string()) + '\n';
    }

    // Both merges run on copies, and the hives are replaced only after the second has succeeded; a
    // throw from either leaves both untouched. Seeding ignores the writable, damaged and failing
    // flags and does not add to the change count.
    RegistryTree lm = localMachine_.tree;
    RegistryTree cu = currentUser_.tree;
    mergeRegText(lm, localMachine, kLocalMachine);
    mergeRegText(cu, currentUser, kCurrentUser);
    localMachine_.tree = std::move(lm);
    currentUser_.tree = std::move(cu);
}

void MemoryMachine::setRegistryWritable(Hive h, bool writable) { hive(h).writable = writable; }
int MemoryMachine::registryChangeCount(Hive h) const { return hive(h).changes; }
int MemoryMachine::registryReadCount(Hive h) const { return hive(h).reads; }

void MemoryMachine::addFile(const std::string& windowsPath, FileState state) {
    auto path = parseWindowsPath(windowsPath);
    if (!path) throw std::invalid_argument("not a path on a drive: " + windowsPath);
    // Adding a file again replaces its state.
    files_[path->key()] = state;
    addDirectory(path->parent().text());
}

void MemoryMachine::addDirectory(const std::string& windowsPath) {
    auto path = parseWindowsPath(windowsPath);
    if (!path) throw std::invalid_argument("not a path on a drive: " + windowsPath);
    // Each folder up to and including the drive root is recorded: C:\Program Files\Harnolt also
    // gives C:\Program Files and C:\.
    for (;; path = path->parent()) {
        directories_.insert(path->key());
        if (path->isRoot()) break;
    }
}

bool MemoryMachine::hasFile(std::string_view windowsPath) const { return files_.count(pathKey(windowsPath)) > 0; }

void MemoryMachine::setWindowsDirectory(std::optional<std::string> directory) {
    windowsDirectory_ = std::move(directory);
    // The text is kept even if it is no path on a drive; only one that parses can add folders.
    if (windowsDirectory_ && parseWindowsPath(*windowsDirectory_)) addDirectory(*windowsDirectory_);
}

void MemoryMachine::allowStart(const std::string& applicationName) {
    // Must build its key the same way as programKey, or an allowed program would not be found at
    // its start.
    std::string key = pathKey(applicationName);
    startable_.insert(key.empty() ? foldCase(applicationName) : key);
}
void MemoryMachine::setStartError(unsigned error) { startError_ = error; }
void MemoryMachine::setRestartGranted(bool granted) { restartGranted_ = granted; }

void MemoryMachine::setRegistryUpdatesFail(Hive h, bool fail) { hive(h).updatesFail = fail; }
void MemoryMachine::setRegistryDamaged(Hive h, bool damaged) { hive(h).damaged = damaged; }

RegistryStatus MemoryMachine::readRegistry(Hive h, const std::function<void(const RegistryTree&)>& read) {
    // Counted before the damage check, so a read that answers Damaged still counts. Updates are
    // not counted as reads.
    ++hive(h).reads;
    if (hive(h).damaged) return RegistryStatus::Damaged;
    read(hive(h).tree);
    return RegistryStatus::Ok;
}

RegistryStatus MemoryMachine::updateRegistry(Hive h, const std::function<bool(RegistryTree&)>& change) {
    HiveState& state = hive(h);
    if (state.damaged) return RegistryStatus::Damaged;
    if (!state.writable) return RegistryStatus::AccessDenied;
    // The change works on a copy, so a change that fails half-way or is not stored leaves the
    // hive as it was.
    RegistryTree changed = state.tree;
    // False means there is nothing to store: edits made to the copy are dropped, and the answer is
    // Ok even while updates are set to fail. With true, the callback has already run by the time
    // StorageFailed is answered.
    if (!change(changed)) return RegistryStatus::Ok;
    if (state.updatesFail) return RegistryStatus::StorageFailed;
    state.tree = std::move(changed);
    ++state.changes;
    return RegistryStatus::Ok;
}

bool MemoryMachine::mayWriteRegistry(Hive h) { return hive(h).writable; }
void MemoryMachine::changeWindowsDirectoryAfter(int reads, std::optional<std::string> next) {
    directoryChange_ = DirectoryChange{reads, std::move(next)};
}

std::optional<std::string> MemoryMachine::windowsDirectory() {
    // The answer is taken before the countdown, so the read that uses up the count still sees the
    // old directory. With a count of 2, the first two reads give the old one and the third gives
    // the new one.
    std::optional<std::string> now = windowsDirectory_;
    if (directoryChange_ && --directoryChange_->reads <= 0) {
        setWindowsDirectory(std::move(directoryChange_->next));
        directoryChange_.reset();
    }
    return now;
}

bool MemoryMachine::folderKnown(const WindowsPath& folder) const {
    const std::string key = folder.key();
    if (folder.isRoot() || directories_.count(key) || (windowsDirectory_ && pathKey(*windowsDirectory_) == key))
        return true;
    // A folder that holds a file or a program that starts is there too.
    const auto holds = [&](const std::string& path) { return path.size() > key.size() && path.compare(0, key.size(), key) == 0 && path[key.size()] == '\\'; };
    return std::any_of(files_.begin(), files_.end(), [&](const auto& file) { return holds(file.first); }) ||
           std::any_of(startable_.begin(), startable_.end(), holds);
}

FileResult MemoryMachine::deleteFile(const std::string& windowsPath) {
    auto path = parseWindowsPath(windowsPath);
    if (!path) return FileResult::PathNotFound;
    auto found = files_.find(path->key());
    if (found == files_.end() && directories_.count(path->key())) return FileResult::AccessDenied;  // a folder
    if (found == files_.end()) return folderKnown(path->parent()) ? FileResult::NotFound : FileResult::PathNotFound;
    switch (found->second) {
        case FileState::ReadOnly: return FileResult::AccessDenied;
        case FileState::InUse: return FileResult::InUse;
        case FileState::Present: break;
    }
    files_.erase(found);
    return FileResult::Deleted;
}

std::optional<FileAttributes> MemoryMachine::fileAttributes(const std::string& windowsPath) {
    auto path = parseWindowsPath(windowsPath);
    if (!path) return std::nullopt;
    auto found = files_.find(path->key());
    if (found == files_.end()) {
        if (folderKnown(*path)) return FileAttributes{.directory = true};
        return std::nullopt;
    }
    return FileAttributes{.readOnly = found->second == FileState::ReadOnly};
}

bool MemoryMachine::deleteFileAtRestart(const std::string& windowsPath) {
    // Windows keeps its list of such deletions under HKEY_LOCAL_MACHINE, so a hive that cannot be
    // written refuses the request. The file need not exist, and it stays in place: the request is
    // only recorded.
    if (!parseWindowsPath(windowsPath) || !hive(Hive::LocalMachine).writable) return false;
    deletionsAtRestart_.push_back(windowsPath);
    return true;
}

ProcessStart MemoryMachine::startProcess(const ProcessRequest& request) {
    ProcessStart result;
    std::string program = programKey(request);
    if (!program.empty() && startable_.count(program)) {
        result.started = true;
        result.processId = nextProcessId_;
        result.threadId = nextProcessId_ + 4;
        nextProcessId_ += 8;
    } else {
        // A program in a folder that is not there: "path not found", as Windows answers.
        auto path = parseWindowsPath(program);
        result.error = path && !path->isRoot() && !folderKnown(path->parent()) ? 3 : startError_;
    }
    starts_.push_back({request, result});
    return result;
}

bool MemoryMachine::requestRestart(unsigned flags) {
    restartRequests_.push_back(flags);
    return restartGranted_;
}

}  // namespace host
