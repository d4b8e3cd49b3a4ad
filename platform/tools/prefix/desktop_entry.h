// The .desktop files harnolt-prefix writes into the user's folders and finds again to remove
// them: each names the prefix it was written for in an X-Harnolt-Prefix line. Values are written
// and read with the escapes and the Exec quoting every desktop reads them with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prefix_tool {

// Why a text cannot be carried in an entry as it is meant (a control character, bytes that are
// not UTF-8); nothing when it can.
std::optional<std::string> entryTextProblem(std::string_view text);
// A path quoted for a message, its control characters and bytes that are not UTF-8 as escapes
// (\n, \x1b), so that it cannot change the terminal that shows it.
std::string printablePath(std::string_view path);

// A string value as written after "Key=": backslashes, newlines, tabs and carriage returns
// escaped, and a blank at either end as \s (readers drop blanks around the value).
std::string entryString(std::string_view value);
// The value a written text means: the escapes above undone (any other backslash kept).
std::string entryStringValue(std::string_view text);

// An argument of an Exec line, as written: quoted, with the escapes of the quoting, %% for a
// literal %, then as a string value.
std::string desktopQuoted(const std::string& argument);
// The arguments a written Exec value runs: the escapes undone, the quoting parsed, %% read as %
// and the field codes (%u, %F, ...) left out; nothing when it is malformed (an unterminated
// quote, an unknown field code).
std::optional<std::vector<std::string>> execArguments(std::string_view text);

// The value of a key of the [Desktop Entry] group of an entry's text, as written (unescaped
// by entryStringValue, or execArguments for Exec); nothing when the group lacks it.
std::optional<std::string> desktopEntryKey(std::string_view file, std::string_view key);

// ${XDG_CONFIG_HOME:-~/.config}/autostart and ${XDG_DATA_HOME:-~/.local/share}/applications.
std::string autostartFolder();
std::string userApplicationsFolder();

// The line that ties an entry to its prefix.
std::string prefixLine(const std::string& prefix);

// The .desktop files in a folder that were written for this prefix (an entry from before the
// X-Harnolt-Prefix line is known by its --prefix argument).
std::vector<std::string> entriesForPrefix(const std::string& folder, const std::string& prefix);

}  // namespace prefix_tool
