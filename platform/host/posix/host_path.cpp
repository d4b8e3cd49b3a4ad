/*
 * Translates paths in both directions between Windows drives and the host's file system. Going to
 * the host, the text is parsed first, then the host path grows one component at a time, with the
 * disk consulted for the spelling of each. Going back is pure string work and never touches the
 * disk.
 */
#include "host/posix/host_path.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "host/text.h"
#include "host/windows_path.h"

namespace host::posix {
namespace {

bool exists(const std::string& path) {
    // lstat does not follow links, so a symlink whose target is gone still counts as an existing
    // name.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` without regard to case.
std::optional<std::string> entryIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = readdir(dir)) {
        std::string_view candidate = entry->d_name;
        // Keeping the smallest name makes the result independent of the order readdir returns. It
        // is copied because the entry's buffer may be reused by the next readdir.
        if (equalIgnoringCase(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
    }
    closedir(dir);
    return best;
}

}  // namespace

std::optional<std::string> hostPathOf(const std::string& prefix, std::string_view windowsPath) {
    auto path = parseWindowsPath(windowsPath);
    if (!path || (path->drive != 'C' && path->drive != 'Z')) return std::nullopt;
    std::string host = path->drive == 'C' ? prefix + "/drive_c" : std::string();
    bool onDisk = true;  // below a missing folder nothing can match
    for (const std::string& component : path->components) {
        std::string exact = host + '/' + component;
        if (onDisk && !exists(exact)) {
            if (auto found = entryIgnoringCase(host, component)) {
                host += '/' + *found;
                continue;
            }
            onDisk = false;
        }
        host = std::move(exact);
    }
    return host.empty() ? std::string("/") : host;
}

std::string windowsPathOf(const std::string& prefix, std::string_view hostPath) {
    const std::string driveC = prefix + "/drive_c";
    std::string_view rest = hostPath;
    std::string out = "Z:";
    // A bare prefix match is not enough: /p/drive_cx must stay on Z:. The equality test comes
    // first, so the index is always within hostPath.
    if (hostPath == driveC || (hostPath.starts_with(driveC) && hostPath[driveC.size()] == '/')) {
        rest.remove_prefix(driveC.size());
        out = "C:";
    }
    for (char c : rest) out += c == '/' ? '\\' : c;
    if (out.size() == 2) out += '\\';
    return out;
}

}  // namespace host::posix
