#include "browser_discovery.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "desktop_entry.h"
#include "host/text.h"
#include "program_output.h"

namespace prefix_tool {
namespace {

// stat follows links, so a link to a program counts. The regular-file test is needed because
// access also grants X_OK on folders that may be entered.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Empty parts are dropped: "/a::/b" gives /a and /b. In PATH an empty part would otherwise stand
// for the current folder.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ':');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// A variable that is set but empty counts as not set.
std::string environment(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::optional<std::string> browserFromDesktopSetting() {
    const ProgramOutput answer = outputOf({"xdg-settings", "get", "default-web-browser"});
    if (!answer.succeeded()) return std::nullopt;
    std::string id(host::trimmed(answer.out));
    // The id is joined to folder names below, so one with a slash could lead out of the
    // applications folders.
    if (id.empty() || id.find('/') != std::string::npos || !id.ends_with(".desktop")) return std::nullopt;
    // The user's own folder comes first, so an entry there wins over a system one of the same
    // name.
    std::vector<std::string> folders{environment("XDG_DATA_HOME", environment("HOME", "") + "/.local/share")};
    for (const std::string& folder : splitList(environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share")))
        folders.push_back(folder);
    for (const std::string& folder : folders) {
        std::ifstream in(folder + "/applications/" + id, std::ios::binary);
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        return desktopEntryProgram(text.str());  // the first file found is the entry, good or not
    }
    return std::nullopt;
}

// The program the x-www-browser alternative points at: the link through /etc/alternatives
// followed to where it ends up.
std::optional<std::string> browserAlternative() {
    auto path = findInPath("x-www-browser");
    if (!path) return std::nullopt;
    // The limit ends the walk when links point at each other in a circle.
    for (int hops = 0; hops < 8; ++hops) {
        char target[PATH_MAX];
        // readlink fails on a path that is not a link, which is how the walk normally ends. It
        // writes no terminating null, so the text is built from the returned count.
        ssize_t n = readlink(path->c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        std::string next(target, std::size_t(n));
        // A relative target counts from the link's own folder: in /usr/bin, "../lib/b" becomes
        // /usr/bin/../lib/b.
        if (next[0] != '/') next = path->substr(0, path->rfind('/') + 1) + next;
        *path = next;
    }
    return isExecutableFile(*path) ? path : std::nullopt;
}

}  // namespace

std::optional<std::string> findInPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    for (const std::string& folder : splitList(environment("PATH", "/usr/local/bin:/usr/bin:/bin"))) {
        std::string path = folder + "/" + name;
        if (isExecutableFile(path)) return path;
    }
    return std::nullopt;
}

std::optional<std::string> desktopEntryProgram(std::string_view desktopFile) {
    const auto exec = desktopEntryKey(desktopFile, "Exec");
    if (!exec) return std::nullopt;
    const auto arguments = execArguments(*exec);
    if (!arguments || arguments->empty() || arguments->front().empty()) return std::nullopt;
    const std::string& program = arguments->front();
    if (program[0] == '/') return program;
    return findInPath(program);
}

std::optional<std::string> findDefaultBrowser() {
    if (auto browser = browserFromDesktopSetting()) return browser;
    if (auto browser = browserAlternative()) return browser;
    return findInPath("xdg-open");
}

}  // namespace prefix_tool
