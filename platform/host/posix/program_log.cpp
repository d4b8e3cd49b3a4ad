#include "host/posix/program_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace host::posix {

std::string programLogPath(const std::string& prefix) { return prefix + "/harnolt.log"; }

int openProgramLog(const std::string& prefix, std::uintmax_t limit) {
    const std::string path = programLogPath(prefix);
    // Two starters may both see it full: the second renames the first one's new, near-empty log,
    // which loses nothing but the older copy.
    if (struct stat st{}; lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && std::uintmax_t(st.st_size) >= limit)
        std::rename(path.c_str(), (path + ".1").c_str());
    return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

std::string lastLogLines(const std::string& prefix, std::size_t count) {
    std::ifstream in(programLogPath(prefix), std::ios::binary);
    if (!in) return {};
    // Only the end is read: the file may be up to its limit and more.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff from = size > 16384 ? size - 16384 : 0;
    in.seekg(from);
    std::ostringstream text;
    text << in.rdbuf();
    std::string tail = text.str();
    if (from > 0) tail.erase(0, tail.find('\n') + 1);  // a cut first line is not shown
    std::size_t start = tail.size();
    if (!tail.empty() && tail.back() == '\n') --start;
    for (std::size_t lines = 0; start > 0 && lines < count; --start)
        if (tail[start - 1] == '\n' && ++lines == count) break;
    return tail.substr(start);
}

}  // namespace host::posix
