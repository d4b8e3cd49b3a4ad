// The .desktop files harnolt-prefix writes into the user's folders and finds again to remove
// them: each names the prefix it was written for in an X-Harnolt-Prefix line.
#pragma once

#include <string>
#include <vector>

namespace prefix_tool {

// An argument of a .desktop file's Exec line: quoted, with the escapes its rules ask for.
std::string desktopQuoted(const std::string& argument);

// ${XDG_CONFIG_HOME:-~/.config}/autostart and ${XDG_DATA_HOME:-~/.local/share}/applications.
std::string autostartFolder();
std::string userApplicationsFolder();

// The line that ties an entry to its prefix.
std::string prefixLine(const std::string& prefix);

// The .desktop files in a folder that were written for this prefix (an entry from before the
// X-Harnolt-Prefix line is known by its --prefix argument).
std::vector<std::string> entriesForPrefix(const std::string& folder, const std::string& prefix);

}  // namespace prefix_tool
