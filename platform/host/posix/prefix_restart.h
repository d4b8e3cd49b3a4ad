// A prefix's restart, as a Windows-like computer restarts: the programs it runs (those started
// from its drive_c) end, the files given to the restart are removed, and its log-on programs
// (its Run keys) start again. Nothing outside the prefix is touched. What a restart request
// (ExitWindowsEx) does when the prefix has no restart-command (posix_machine.h).
#pragma once

#include <string>

#include "host/machine.h"

namespace host::posix {

// Restarts the prefix of the machine (its folder: `prefix`); what the machine starts goes on
// writing where it says.
void restartPrefix(Machine& machine, const std::string& prefix);

// The prefix's list of files to remove at its next restart (Windows paths, one a line).
std::string removalsAtRestartPath(const std::string& prefix);
// Adds the file to it; false when it cannot be noted.
bool scheduleRemovalAtRestart(const std::string& prefix, const std::string& windowsPath);

}  // namespace host::posix
