#include "host/posix/prefix.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix/hive_file.h"
#include "host/posix/temporary_file.h"
#include "host/text.h"

namespace host::posix {
namespace {

constexpr const char* kSettingsText =
    "# Settings of this Harnolt prefix, one \"name = value\" a line.\n"
    "#\n"
    "# restart-command: what a program's restart request (ExitWindowsEx) runs, split into\n"
    "# arguments as a Windows command line and started without a shell; for example\n"
    "# restart-command = systemctl reboot\n"
    "# Unset, a restart request restarts this prefix: the programs it runs end, the files\n"
    "# left for the restart are removed and the programs of its Run keys start again.\n";

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error("cannot create " + what + " " + path + ": " + std::strerror(error));
}

// The folders of the path; those from `privateFrom` on that did not exist are made 0700,
// whatever the umask (a prefix holds the user's own hive). Folders that exist keep their modes.
void makeDirectories(const std::string& path, std::size_t privateFrom) {
    // Goes from the outermost folder inwards: "/a/b" gives "/a", then "/a/b". The search starts at
    // 1 to pass over the leading slash.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        // With the prefix "/home/p", privateFrom is 7: "/home" has 5 characters and gets 0755,
        // "/home/p" and what lies below it get 0700.
        const bool isPrivate = part.size() >= privateFrom;
        if (!part.empty()) {
            // Tries first and looks at the error afterwards, so another process making the same
            // folder in between does no harm.
            if (mkdir(part.c_str(), isPrivate ? 0700 : 0755) == 0) {
                if (isPrivate) chmod(part.c_str(), 0700);
            } else if (errno != EEXIST) {
                fail("folder", part, errno);
            }
        }
        if (slash == std::string::npos) break;
    }
    // EEXIST also comes back when a plain file is in the way, so the finished path is checked to
    // be a folder.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) fail("folder", path, errno ? errno : ENOTDIR);
}

// Made exclusively (O_EXCL, never through a symbolic link), so that of several processes
// creating the prefix one writes the file and nobody overwrites what another wrote, or a file a
// planted link points to. Only for text a reader may see half-written (comments).
void createFile(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) return;
    if (fd < 0) fail("file", path, errno);
    bool written = fchmod(fd, 0600) == 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
    // Saved at once, because close may change errno.
    int error = errno;
    close(fd);
    if (!written) fail("file", path, error);
}

}  // namespace

std::string defaultPrefixDirectory() {
    if (const char* prefix = std::getenv("HARNOLT_PREFIX"); prefix && *prefix) return prefix;
    // A relative XDG_DATA_HOME is ignored, as the XDG specification asks.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return std::string(data) + "/harnolt";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/harnolt";
}

std::string systemHivePath(const std::string& prefix) { return prefix + "/system.reg"; }
std::string userHivePath(const std::string& prefix) { return prefix + "/user.reg"; }
std::string settingsPath(const std::string& prefix) { return prefix + "/settings"; }
std::string windowsDirectoryPath(const std::string& prefix) { return prefix + "/drive_c/windows"; }

bool prefixExists(const std::string& prefix) {
    struct stat st {};
    return stat((prefix + "/drive_c").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void createPrefix(const std::string& prefix) {
    std::size_t end = prefix.find_last_not_of('/');
    makeDirectories(windowsDirectoryPath(prefix), end == std::string::npos ? 0 : end + 1);
    const std::pair<std::string, const char*> hives[] = {{systemHivePath(prefix), "HKEY_LOCAL_MACHINE"},
                                                         {userHivePath(prefix), "HKEY_CURRENT_USER"}};
    // Each hive starts with the key every Windows-like computer has in both (a user's
    // 'reg export HKCU\Software' works on a new prefix).
    RegistryTree initial;
    initial.createKey("Software");
    for (const auto& [path, root] : hives)
        if (int error = HiveFile(path, root).createIfMissing(initial)) fail("file", path, error);
    createFile(settingsPath(prefix), kSettingsText);
    removeEarlierVersionsTemporaries(settingsPath(prefix));
}

std::optional<std::string> readSetting(const std::string& prefix, std::string_view name) {
    // If the file cannot be opened the loop does not run and the setting counts as unset.
    std::ifstream in(settingsPath(prefix));
    std::optional<std::string> found;
    for (std::string line; std::getline(in, line);) {
        std::string_view text = trimmed(line);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        // Splits at the first '=', so "a = b=c" has the value "b=c".
        std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        if (trimmed(text.substr(0, equals)) != name) continue;
        std::string_view value = trimmed(text.substr(equals + 1));
        // An empty value also replaces an earlier one: "a = x" followed by "a =" leaves the
        // setting unset.
        found = value.empty() ? std::nullopt : std::optional<std::string>(value);  // the last one counts
    }
    return found;
}

}  // namespace host::posix
