/*
 * Builds the text pieces and folder names for .desktop entries, and finds the entries that belong
 * to a prefix. prefixLine writes the tag that entriesForPrefix later looks for, so the two must
 * agree on its spelling. Both put the prefix through host::folderSpelling.
 */
#include "desktop_entry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/folder_spelling.h"

namespace prefix_tool {
namespace {

// An XDG value that is not an absolute path is ignored, and HOME is used.
std::string homeFolder(const char* xdgName, const char* fallback, const char* what) {
    const char* xdg = std::getenv(xdgName);
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        throw std::runtime_error(std::string("neither ") + xdgName + " nor HOME is set: no place for " + what);
    return std::string(home) + "/" + fallback;
}

}  // namespace

std::string desktopQuoted(const std::string& argument) {
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$') out += "\\";
        // Three backslashes here and the character itself below make four. A percent sign is
        // doubled, since a single one starts a field code in Exec.
        if (c == '\\') out += "\\\\\\";  // "\\\\": the string escape, then the quoting escape
        if (c == '%') out += '%';
        out += c;
    }
    return out + '"';
}

std::string autostartFolder() {
    return homeFolder("XDG_CONFIG_HOME", ".config", "the log-on entry") + "/autostart";
}

std::string userApplicationsFolder() {
    return homeFolder("XDG_DATA_HOME", ".local/share", "menu entries") + "/applications";
}

std::string prefixLine(const std::string& prefix) {
    return "X-Harnolt-Prefix=" + host::folderSpelling(prefix);
}

std::vector<std::string> entriesForPrefix(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    // With the error code, a folder that cannot be opened gives an empty result and no exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".desktop" || !entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        // The added line end lets the tag match on the first line too, yet only at the start of a
        // line.
        const std::string content = "\n" + text.str();
        const auto tag = content.find("\nX-Harnolt-Prefix=");
        bool ours = false;
        if (tag != std::string::npos) {
            // 18 is the length of the searched text, its line end included.
            const auto start = tag + 18;
            ours = host::folderSpelling(content.substr(start, content.find('\n', start) - start)) == host::folderSpelling(prefix);
        } else {
            // This compares the prefix as spelled, without folderSpelling.
            ours = content.find("harnolt-prefix\" --prefix " + desktopQuoted(prefix) + " ") != std::string::npos;
        }
        if (ours) found.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace prefix_tool
