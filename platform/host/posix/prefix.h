// The prefix: one folder that holds a Windows-like computer. drive_c/ is C:, drive_c/windows/
// the Windows directory, system.reg and user.reg the hives, settings the prefix's own settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::posix {

// $HARNOLT_PREFIX, else ${XDG_DATA_HOME:-$HOME/.local/share}/harnolt.
std::string defaultPrefixDirectory();

// Creates what is missing of the prefix (folders, empty hives, the settings file) and leaves
// what exists as it is; several processes may do this at once. What it makes is its owner's
// alone (folders 0700, files 0600) whatever the umask. Throws std::runtime_error naming the path
// that could not be made.
void createPrefix(const std::string& prefix);
// Whether the folder holds a prefix (its drive_c/).
bool prefixExists(const std::string& prefix);

std::string systemHivePath(const std::string& prefix);
std::string userHivePath(const std::string& prefix);
std::string settingsPath(const std::string& prefix);
std::string windowsDirectoryPath(const std::string& prefix);

// A setting from the "name = value" lines of the settings file; nothing when unset or empty.
// Lines starting with '#' or ';' are comments.
std::optional<std::string> readSetting(const std::string& prefix, std::string_view name);

}  // namespace host::posix
