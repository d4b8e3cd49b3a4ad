// What a prefix's folder holds that is the prefix's, by name: drive C's tree, the hives and their
// locks, the settings, the launcher's log and its rotated copies, and the temporaries these files
// are written as. Anything else in the folder is the user's: a purge leaves it, and install makes
// no prefix in a folder that holds it unless told to.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace prefix_tool {

bool isPrefixEntry(std::string_view name);

// Why the folder must not be a prefix, whatever it holds: it is the root, the user's home or a
// folder the home is in (a purge of it would reach the user's own files); nothing when it may.
std::optional<std::string> forbiddenPrefixFolder(const std::string& folder);

// Why install makes no prefix in the folder (one above, or it is not a prefix yet and holds
// entries that are not a prefix's, unless forceFolder); nothing when it may.
std::optional<std::string> unsuitablePrefixFolder(const std::string& folder, bool forceFolder);

// Removes the prefix's entries from its folder (never following a link out of it), then the
// folder when nothing else is left; the entries that stay are named. False, with nothing
// removed, for a folder that is not a prefix (no drive_c/ folder, or no system.reg hive).
bool purgePrefix(const std::string& prefix, std::ostream& out, std::ostream& err);

}  // namespace prefix_tool
