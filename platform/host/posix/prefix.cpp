#include "host/posix/prefix.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "host/registry_tree.h"
#include "host/text.h"

namespace host::posix {
namespace {

constexpr const char* kSettingsText =
    "# Settings of this Harnolt prefix, one \"name = value\" a line.\n"
    "#\n"
    "# restart-command: what a program's restart request (ExitWindowsEx) runs, split into\n"
    "# arguments as a Windows command line and started without a shell; for example\n"
    "# restart-command = systemctl reboot\n"
    "# Unset, restart requests are refused.\n";

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error("cannot create " + what + " " + path + ": " + std::strerror(error));
}

void makeDirectories(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) fail("folder", part, errno);
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) fail("folder", path, errno ? errno : ENOTDIR);
}

// O_EXCL, so that of several processes creating the prefix one writes the file and nobody
// overwrites what another wrote. A file that could exist half-written is made as a temporary
// and linked into place.
void createFile(const std::string& path, const std::string& text) {
    if (access(path.c_str(), F_OK) == 0) return;
    std::string temp = path + ".new-" + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("file", path, errno);
    bool written = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
    int error = errno;
    close(fd);
    if (!written) {
        unlink(temp.c_str());
        fail("file", path, error);
    }
    if (link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        error = errno;
        unlink(temp.c_str());
        fail("file", path, error);
    }
    unlink(temp.c_str());
}

}  // namespace

std::string defaultPrefixDirectory() {
    if (const char* prefix = std::getenv("HARNOLT_PREFIX"); prefix && *prefix) return prefix;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return std::string(data) + "/harnolt";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/harnolt";
}

std::string systemHivePath(const std::string& prefix) { return prefix + "/system.reg"; }
std::string userHivePath(const std::string& prefix) { return prefix + "/user.reg"; }
std::string settingsPath(const std::string& prefix) { return prefix + "/settings"; }
std::string windowsDirectoryPath(const std::string& prefix) { return prefix + "/drive_c/windows"; }

void createPrefix(const std::string& prefix) {
    makeDirectories(windowsDirectoryPath(prefix));
    const std::string emptyHive = RegistryTree().toRegText("HKEY_LOCAL_MACHINE");
    createFile(systemHivePath(prefix), emptyHive);
    createFile(userHivePath(prefix), emptyHive);
    createFile(settingsPath(prefix), kSettingsText);
}

std::optional<std::string> readSetting(const std::string& prefix, std::string_view name) {
    std::ifstream in(settingsPath(prefix));
    std::optional<std::string> found;
    for (std::string line; std::getline(in, line);) {
        std::string_view text = trimmed(line);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        if (trimmed(text.substr(0, equals)) != name) continue;
        std::string_view value = trimmed(text.substr(equals + 1));
        found = value.empty() ? std::nullopt : std::optional<std::string>(value);  // the last one counts
    }
    return found;
}

}  // namespace host::posix
