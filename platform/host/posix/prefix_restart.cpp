#include "host/posix/prefix_restart.h"

#include <errno.h>  // program_invocation_name
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string_view>

#include "host/posix/logon_programs.h"
#include "host/posix/held_processes.h"

namespace host::posix {

namespace {

// This program's name as its messages carry it: harnuninst for C:\Windows\harnuninst.exe.
std::string programName() {
    std::string_view name = program_invocation_name;
    name.remove_prefix(name.find_last_of("/\\") + 1);  // none: npos + 1 is 0
    if (name.ends_with(".exe")) name.remove_suffix(4);
    return std::string(name);
}

}  // namespace

std::string removalsAtRestartPath(const std::string& prefix) { return prefix + "/removals-at-restart"; }

bool scheduleRemovalAtRestart(const std::string& prefix, const std::string& windowsPath) {
    if (windowsPath.find('\n') != std::string::npos) return false;
    const int fd = open(removalsAtRestartPath(prefix).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string line = windowsPath + "\n";  // one write: lines of two programs never mix
    const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());
    return close(fd) == 0 && written;
}

// The programs of the prefix end first, so that nothing holds the files; the Run keys are read
// last, after the removals, as a computer that starts again reads them.
void restartPrefix(Machine& machine, const std::string& prefix) {
    const std::string name = programName();
    const char* program = name.c_str();
    const std::vector<HeldProcess> ended = holdProcessesRunningFrom(prefix + "/drive_c");
    endProcesses(ended);

    const std::string list = removalsAtRestartPath(prefix);
    std::ifstream scheduled(list);
    for (std::string path; std::getline(scheduled, path);) {
        const FileResult result = machine.deleteFile(path);
        if (result != FileResult::Deleted && result != FileResult::NotFound)
            std::fprintf(stderr, "%s: the restart could not remove %s\n", program, path.c_str());
    }
    unlink(list.c_str());  // as Windows, a removal that failed is not tried again

    const std::vector<LogonFailure> failures = startLogonPrograms(machine);
    for (const LogonFailure& failure : failures) {
        if (failure.unreadable)
            std::fprintf(stderr, "%s: the restart could not read %s\n", program, failure.key.c_str());
        else
            std::fprintf(stderr, "%s: the restart could not start %s (%s\\%s, Win32 error %u)\n", program,
                         failure.commandLine.c_str(), failure.key.c_str(), failure.name.c_str(), failure.error);
    }
    std::fprintf(stderr, "%s: restarted the prefix %s: %zu of its programs ended, its log-on programs started\n",
                 program, prefix.c_str(), ended.size());
}

}  // namespace host::posix
