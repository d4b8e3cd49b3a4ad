// The desktop's default web browser, as a host path. No shell ever runs: xdg-settings is started
// with fixed arguments and its answer is only looked up, never run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace prefix_tool {

// xdg-settings' default web browser and the program of its .desktop file, else the system's
// x-www-browser alternative, else xdg-open; nothing when there is none of them.
std::optional<std::string> findDefaultBrowser();

// The program an Exec line of a .desktop file's [Desktop Entry] group starts, read as every
// desktop reads it (escapes, quoting, %% and field codes); a bare name is looked up in PATH.
std::optional<std::string> desktopEntryProgram(std::string_view desktopFile);

// An executable file of that name in $PATH.
std::optional<std::string> findInPath(const std::string& name);

}  // namespace prefix_tool
