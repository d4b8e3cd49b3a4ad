#include "host/memory/memory_machine.h"

#include <utility>

namespace host {
namespace {

constexpr std::string_view kClassesRoot = "HKEY_CLASSES_ROOT";
constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kClassesUnderLocalMachine = "HKEY_LOCAL_MACHINE\\Software\\Classes";

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

// A root name at the start of a key line's inside, followed by the end of the name.
bool namesRoot(std::string_view inner, std::string_view root) {
    return startsWithNoCase(inner, root) &&
           (inner.size() == root.size() || inner[root.size()] == '\\' || inner[root.size()] == ']');
}

// The form paths are compared in: case folded, '/' as '\', no trailing separator.
// Windows takes a run of separators inside a path as one ("C:\\harnolt.exe" is C:\harnolt.exe).
std::string pathKey(std::string_view path) {
    std::string key;
    for (char c : path) {
        char folded = c == '/' ? '\\' : lower(c);
        if (folded == '\\' && key.size() > 1 && key.back() == '\\') continue;  // a UNC "\\\\" stays
        key += folded;
    }
    while (!key.empty() && key.back() == '\\') key.pop_back();
    return key;
}

std::string parentOf(const std::string& key) {
    std::size_t slash = key.rfind('\\');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

std::string_view trimmed(std::string_view text) {
    const char* blanks = " \t\r\f\v";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The program a start names: the application name, or else the command line's first word.
std::string programOf(const ProcessRequest& request) {
    if (request.applicationName && !request.applicationName->empty()) return *request.applicationName;
    if (!request.commandLine) return {};
    std::string_view line = trimmed(*request.commandLine);
    if (!line.empty() && line[0] == '"') {
        std::size_t close = line.find('"', 1);
        return std::string(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    return std::string(line.substr(0, line.find_first_of(" \t")));
}

}  // namespace

MemoryMachine::MemoryMachine() = default;

void MemoryMachine::seedRegistry(std::string_view regText) {
    // One text per hive, each line at its own number so errors name the right line: a line of
    // the other hive is blank there. The header, comments and anything before the first key go
    // to both.
    std::string localMachine;
    std::string currentUser;
    enum class Target { Both, LocalMachine, CurrentUser } target = Target::Both;
    bool continues = false;
    for (std::size_t start = 0; start <= regText.size();) {
        std::size_t end = regText.find('\n', start);
        if (end == std::string_view::npos) end = regText.size();
        std::string line(regText.substr(start, end - start));
        start = end + 1;

        std::string_view text = trimmed(line);
        const bool continuation = continues;
        continues = !text.empty() && text[0] != ';' && text[0] != '[' && text.back() == '\\';
        if (!continuation && !text.empty() && text[0] == '[') {
            std::string_view inner = text.substr(1);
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

    RegistryTree lm = localMachine_.tree;
    RegistryTree cu = currentUser_.tree;
    lm.merge(localMachine, kLocalMachine);
    cu.merge(currentUser, kCurrentUser);
    localMachine_.tree = std::move(lm);
    currentUser_.tree = std::move(cu);
}

void MemoryMachine::setRegistryWritable(Hive h, bool writable) { hive(h).writable = writable; }
int MemoryMachine::registryChangeCount(Hive h) const { return hive(h).changes; }

void MemoryMachine::addFile(const std::string& windowsPath, FileState state) {
    std::string key = pathKey(windowsPath);
    files_[key] = state;
    for (std::string dir = parentOf(key); !dir.empty(); dir = parentOf(dir)) directories_.insert(dir);
}

void MemoryMachine::addDirectory(const std::string& windowsPath) {
    for (std::string dir = pathKey(windowsPath); !dir.empty(); dir = parentOf(dir)) directories_.insert(dir);
}

bool MemoryMachine::hasFile(std::string_view windowsPath) const { return files_.count(pathKey(windowsPath)) > 0; }

void MemoryMachine::setWindowsDirectory(std::optional<std::string> directory) {
    windowsDirectory_ = std::move(directory);
    if (windowsDirectory_) addDirectory(*windowsDirectory_);
}

void MemoryMachine::allowStart(const std::string& applicationName) { startable_.insert(pathKey(applicationName)); }
void MemoryMachine::setStartError(unsigned error) { startError_ = error; }
void MemoryMachine::setRestartGranted(bool granted) { restartGranted_ = granted; }

RegistryTree& MemoryMachine::registry(Hive h) { return hive(h).tree; }
bool MemoryMachine::mayWriteRegistry(Hive h) { return hive(h).writable; }
void MemoryMachine::registryChanged(Hive h) { ++hive(h).changes; }
void MemoryMachine::changeWindowsDirectoryAfter(int reads, std::optional<std::string> next) {
    directoryChange_ = DirectoryChange{reads, std::move(next)};
}

std::optional<std::string> MemoryMachine::windowsDirectory() {
    std::optional<std::string> now = windowsDirectory_;
    if (directoryChange_ && --directoryChange_->reads <= 0) {
        setWindowsDirectory(std::move(directoryChange_->next));
        directoryChange_.reset();
    }
    return now;
}

FileResult MemoryMachine::deleteFile(const std::string& windowsPath) {
    std::string key = pathKey(windowsPath);
    auto found = files_.find(key);
    if (found == files_.end()) {
        std::string dir = parentOf(key);
        bool driveRoot = dir.size() == 2 && dir[1] == ':';
        bool folderKnown = directories_.count(dir) > 0 ||
                           (windowsDirectory_ && pathKey(*windowsDirectory_) == dir);
        return driveRoot || folderKnown ? FileResult::NotFound : FileResult::PathNotFound;
    }
    switch (found->second) {
        case FileState::ReadOnly: return FileResult::AccessDenied;
        case FileState::InUse: return FileResult::InUse;
        case FileState::Present: break;
    }
    files_.erase(found);
    return FileResult::Deleted;
}

ProcessStart MemoryMachine::startProcess(const ProcessRequest& request) {
    ProcessStart result;
    std::string program = programOf(request);
    if (!program.empty() && startable_.count(pathKey(program))) {
        result.started = true;
        result.processId = nextProcessId_;
        result.threadId = nextProcessId_ + 4;
        nextProcessId_ += 8;
    } else {
        result.error = startError_;
    }
    starts_.push_back({request, result});
    return result;
}

bool MemoryMachine::requestRestart(unsigned flags) {
    restartRequests_.push_back(flags);
    return restartGranted_;
}

}  // namespace host
