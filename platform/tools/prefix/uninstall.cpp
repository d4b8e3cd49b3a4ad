// uninstall: removes what the Linux side added for a prefix (the log-on entry, menu entries in the
// user's folders, the desktop's key binding), ends its running launcher and, with --purge,
// removes the prefix itself. The Windows side of an install (the programs in C:\Windows and
// their registry entries) is harnuninst's to remove.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "desktop_entry.h"
#include "desktop_key_binding.h"
#include "host/posix/prefix.h"
#include "prefix_tool.h"

namespace prefix_tool {
namespace {

namespace fs = std::filesystem;

// The processes of this user whose program is the file at path (also when it has since been
// replaced by a new install, which leaves the running one's file deleted).
std::vector<pid_t> processesRunning(const std::string& path) {
    std::vector<pid_t> pids;
    std::error_code error;
    const std::string wanted = fs::weakly_canonical(path, error).string();
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code unreadable;  // another user's process, or one that just ended
        std::string exe = fs::read_symlink(entry.path() / "exe", unreadable).string();
        if (unreadable) continue;
        if (exe.ends_with(" (deleted)")) exe.resize(exe.size() - 10);
        if (exe == wanted) pids.push_back(pid_t(std::stol(name)));
    }
    return pids;
}

// Gone, or a zombie its parent has yet to reap.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    return close != std::string::npos && line.compare(close, 4, ") Z ") == 0;
}

// Asks each to end (SIGTERM), then makes one that is still there after a few seconds end.
void endProcesses(const std::vector<pid_t>& pids, std::ostream& out) {
    for (pid_t pid : pids) kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (pid_t pid : pids) {
        while (!ended(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!ended(pid)) kill(pid, SIGKILL);
        out << "Ended the launcher (process " << pid << ")\n";
    }
}

bool removeFile(const std::string& path, std::ostream& out, std::ostream& err) {
    if (unlink(path.c_str()) == 0) {
        out << "Removed " << path << '\n';
        return true;
    }
    if (errno == ENOENT) return true;
    err << "harnolt-prefix: cannot remove " << path << ": " << std::strerror(errno) << '\n';
    return false;
}

// Removes a prefix and nothing else: a folder that does not look like one stays.
bool purge(const std::string& prefix, std::ostream& out, std::ostream& err) {
    std::error_code error;
    if (!host::posix::prefixExists(prefix) || !fs::is_regular_file(host::posix::systemHivePath(prefix), error) ||
        fs::weakly_canonical(prefix, error) == "/") {
        err << "harnolt-prefix: " << prefix << " is not a prefix; it was not removed\n";
        return false;
    }
    fs::remove_all(prefix, error);
    if (error) {
        err << "harnolt-prefix: cannot remove " << prefix << ": " << error.message() << '\n';
        return false;
    }
    out << "Removed the prefix " << prefix << '\n';
    return true;
}

}  // namespace

int runUninstall(const std::string& prefix, const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err) {
    bool purgePrefix = false;
    for (const std::string& arg : args) {
        if (arg != "--purge") throw UsageError("uninstall: unknown argument " + arg);
        purgePrefix = true;
    }
    endProcesses(processesRunning(host::posix::windowsDirectoryPath(prefix) + "/harnolt.exe"), out);

    bool ok = true;
    for (const std::string& folder : {autostartFolder(), userApplicationsFolder()})
        for (const std::string& entry : entriesForPrefix(folder, prefix)) ok = removeFile(entry, out, err) && ok;
    ok = removeDesktopKeyBinding(prefix, out, err) && ok;

    std::error_code error;
    if (purgePrefix && host::posix::prefixExists(prefix)) {
        ok = purge(prefix, out, err) && ok;
    } else if (purgePrefix && fs::exists(prefix, error)) {
        err << "harnolt-prefix: " << prefix << " is not a prefix (it holds no drive_c); it was not removed. "
            << "'harnolt-prefix --prefix DIR uninstall --purge' names the prefix to remove\n";
        ok = false;
    } else if (purgePrefix) {
        out << "There is no prefix in " << prefix << " (removed already?): nothing to purge\n";
    } else if (host::posix::prefixExists(prefix)) {
        out << "The prefix " << prefix << " stays ('harnolt-prefix --prefix " << prefix
            << " uninstall --purge' removes it)\n";
    }
    return ok ? kSuccess : kFailure;
}

}  // namespace prefix_tool
