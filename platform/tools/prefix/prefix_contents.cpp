#include "prefix_contents.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

#include "desktop_entry.h"
#include "host/posix/prefix.h"

namespace prefix_tool {
namespace {

namespace fs = std::filesystem;

// The files of a prefix that are written whole to a temporary first; their temporaries too.
constexpr std::string_view kWrittenFiles[] = {"system.reg", "user.reg", "settings", "harnolt.log"};
constexpr std::string_view kOtherEntries[] = {"drive_c", "system.reg.lock", "user.reg.lock"};

bool allOf(std::string_view text, std::string_view characters) {
    return !text.empty() && text.find_first_not_of(characters) == std::string_view::npos;
}

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kAlphanumerics = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A temporary of a file ("<file>.tmp-XXXXXX", or "<file>.new-<process>" of earlier versions),
// or a rotated log ("harnolt.log.<n>").
bool isCopyOf(std::string_view name, std::string_view file) {
    if (!name.starts_with(file) || name.size() == file.size() || name[file.size()] != '.') return false;
    const std::string_view rest = name.substr(file.size() + 1);
    if (rest.starts_with("tmp-")) return rest.size() == 10 && allOf(rest.substr(4), kAlphanumerics);
    if (rest.starts_with("new-")) return allOf(rest.substr(4), kDigits);
    return file == "harnolt.log" && allOf(rest, kDigits);
}

std::string canonical(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    std::string text = (error ? fs::path(path) : resolved).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::vector<std::string> homeFolders() {
    std::vector<std::string> homes;
    if (const char* home = std::getenv("HOME"); home && *home == '/') homes.push_back(canonical(home));
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir == '/')
        homes.push_back(canonical(user->pw_dir));
    return homes;
}

bool isHive(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error))) return false;
    std::ifstream in(path, std::ios::binary);
    std::string first;
    std::getline(in, first);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    return first == "Windows Registry Editor Version 5.00" || first == "REGEDIT4";
}

bool holdsPrefix(const std::string& folder) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(folder + "/drive_c", error)) && isHive(host::posix::systemHivePath(folder));
}

// The folder's entries that are not a prefix's, sorted, folders with a '/'. A file or link
// under a name the prefix keeps a folder under, and the reverse, are the user's too.
std::vector<std::string> othersIn(const std::string& folder) {
    std::vector<std::string> others;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const bool isFolder = fs::is_directory(entry.symlink_status(error));
        if (isPrefixEntry(name) && isFolder == (name == "drive_c")) continue;
        others.push_back(name + (isFolder ? "/" : ""));
    }
    std::sort(others.begin(), others.end());
    return others;
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + printablePath(name);
    return text;
}

}  // namespace

bool isPrefixEntry(std::string_view name) {
    for (std::string_view file : kWrittenFiles)
        if (name == file || isCopyOf(name, file)) return true;
    return std::find(std::begin(kOtherEntries), std::end(kOtherEntries), name) != std::end(kOtherEntries);
}

std::optional<std::string> forbiddenPrefixFolder(const std::string& folder) {
    const std::string path = canonical(folder);
    if (path == "/") return "it is the root folder";
    for (const std::string& home : homeFolders()) {
        if (path == home) return "it is your home folder";
        if (home.starts_with(path + "/")) return "your home folder " + home + " is in it";
    }
    return std::nullopt;
}

std::optional<std::string> unsuitablePrefixFolder(const std::string& folder, bool forceFolder) {
    if (auto reason = forbiddenPrefixFolder(folder)) return *reason + "; a prefix is a folder of its own";
    if (forceFolder || holdsPrefix(folder)) return std::nullopt;
    const std::vector<std::string> others = othersIn(folder);
    if (others.empty()) return std::nullopt;
    return "it holds what is not a prefix's (" + listed(others) +
           "); choose a new or empty folder, or add --force-folder to make the prefix beside them";
}

bool purgePrefix(const std::string& prefix, std::ostream& out, std::ostream& err) {
    if (auto reason = forbiddenPrefixFolder(prefix)) {
        err << "harnolt-prefix: " << printablePath(prefix) << " is not purged: " << *reason << '\n';
        return false;
    }
    if (!holdsPrefix(prefix)) {
        err << "harnolt-prefix: " << printablePath(prefix) << " is not a prefix (no drive_c/ folder beside a "
            << "system.reg hive); nothing was removed\n";
        return false;
    }
    bool ok = true;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(prefix, error)) {
        const std::string name = entry.path().filename().string();
        const bool isFolder = fs::is_directory(entry.symlink_status(error));
        if (!isPrefixEntry(name) || isFolder != (name == "drive_c")) continue;
        std::error_code failed;
        fs::remove_all(entry.path(), failed);  // a link is removed, never followed
        if (failed) {
            err << "harnolt-prefix: cannot remove " << printablePath(entry.path().string()) << ": " << failed.message() << '\n';
            ok = false;
        }
    }
    const std::vector<std::string> others = othersIn(prefix);
    if (fs::is_symlink(fs::symlink_status(prefix, error))) {
        out << "Removed the prefix's files from " << printablePath(prefix)
            << "; it is a link, which stays with the folder it points to\n";
        return ok;
    }
    if (others.empty() && rmdir(prefix.c_str()) == 0) {
        out << "Removed the prefix " << printablePath(prefix) << '\n';
        return ok;
    }
    if (others.empty()) {
        err << "harnolt-prefix: cannot remove the folder " << printablePath(prefix) << ": " << std::strerror(errno) << '\n';
        return false;
    }
    out << "Removed the prefix's files from " << printablePath(prefix) << "; what is not the prefix's stays there: "
        << listed(others) << '\n';
    return ok;
}

}  // namespace prefix_tool
