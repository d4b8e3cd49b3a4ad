// harnolt-prefix: sets up a prefix (install), starts its log-on programs (logon), its launcher
// (start) or its uninstaller (uninstaller), hands its launcher a press of the hot key from the
// desktop's key binding (hotkey), removes what install added outside it (uninstall),
// edits its registry with the syntax of Windows' reg (reg query|add|delete|import|export) and
// maps paths (path). Exit status 0 for success, 1 for a failure, 2 for a usage error.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace host::posix {
class PosixMachine;
}

namespace prefix_tool {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// A command line the tool cannot make sense of: exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// args: what follows the program's name.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int runReg(host::posix::PosixMachine& machine, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err);
int runInstall(host::posix::PosixMachine& machine, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err);
int runLogon(host::posix::PosixMachine& machine, std::ostream& err);
int runStart(host::posix::PosixMachine& machine, std::ostream& out, std::ostream& err);
int runUninstaller(host::posix::PosixMachine& machine, std::ostream& out, std::ostream& err);
// What the desktop's key binding runs: a press of Ctrl+F12 for the prefix's running launcher.
int runHotKey(const std::string& prefix, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// What state the prefix's Harnolt is in; 0 when its launcher runs, 3 when not.
int runStatus(const std::string& prefix, std::ostream& out);
// On a prefix that may be gone already: what remains of it outside is still removed.
int runUninstall(const std::string& prefix, const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err);

// The key of the browser's command, which the launcher starts.
constexpr const char* kHttpCommandKey = "Software\\Classes\\http\\shell\\open\\command";

// The launcher's program file in the prefix (C:\Windows\harnolt.exe).
std::string launcherPath(const std::string& prefix);

// The folder this program's executable is in.
std::string executableFolder();
std::string executablePath();

}  // namespace prefix_tool
