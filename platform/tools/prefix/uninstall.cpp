// uninstall: removes what the Linux side added for a prefix (the log-on entry, menu entries in the
// user's folders, the desktop's key binding), ends its running launcher and, with --purge,
// removes the prefix itself (what its folder holds that is not the prefix's stays). The Windows
// side of an install (the programs in C:\Windows and their registry entries) is harnuninst's to
// remove.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "desktop_entry.h"
#include "desktop_key_binding.h"
#include "host/posix/held_processes.h"
#include "host/posix/prefix.h"
#include "prefix_contents.h"
#include "prefix_tool.h"

namespace prefix_tool {
namespace {

bool removeFile(const std::string& path, std::ostream& out, std::ostream& err) {
    if (unlink(path.c_str()) == 0) {
        out << "Removed " << path << '\n';
        return true;
    }
    if (errno == ENOENT) return true;
    err << "harnolt-prefix: cannot remove " << path << ": " << std::strerror(errno) << '\n';
    return false;
}

}  // namespace

int runUninstall(const std::string& prefix, const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err) {
    bool purgePrefix = false;
    for (const std::string& arg : args) {
        if (arg != "--purge") throw UsageError("uninstall: unknown argument " + arg);
        purgePrefix = true;
    }
    const auto launchers = host::posix::holdProcessesRunningFrom(launcherPath(prefix));
    host::posix::endProcesses(launchers, std::chrono::seconds(5));
    for (const host::posix::HeldProcess& launcher : launchers) out << "Ended the launcher (process " << launcher.pid() << ")\n";

    bool ok = true;
    for (const std::string& folder : {autostartFolder(), userApplicationsFolder()})
        for (const std::string& entry : entriesForPrefix(folder, prefix)) ok = removeFile(entry, out, err) && ok;
    ok = removeDesktopKeyBinding(prefix, out, err) && ok;

    std::error_code error;
    if (purgePrefix && host::posix::prefixExists(prefix)) {
        ok = prefix_tool::purgePrefix(prefix, out, err) && ok;
    } else if (purgePrefix && std::filesystem::exists(prefix, error)) {
        err << "harnolt-prefix: " << prefix << " is not a prefix (it holds no drive_c); it was not removed. "
            << "'harnolt-prefix --prefix DIR uninstall --purge' names the prefix to remove\n";
        ok = false;
    } else if (purgePrefix) {
        out << "There is no prefix in " << prefix << " (removed already?): nothing to purge\n";
    } else if (host::posix::prefixExists(prefix)) {
        out << "The prefix " << prefix << " stays ('harnolt-prefix --prefix " << prefix
            << " uninstall --purge' removes it)\n";
    }
    return ok ? kSuccess : kFailure;
}

}  // namespace prefix_tool
