// The stand-in program of the tests, the benchmark and the demonstration: a "browser" (or restart
// command) that notes that it ran, and how, and ends.
//
//   HARNOLT_RECORD=PATH      appends one line "SECONDS.NANOSECONDS PID PPID", then a tab before each
//                            argument, in one write: lines of programs started at once never mix.
//                            The time is CLOCK_MONOTONIC, read first thing. PATH may be a FIFO: with
//                            nobody reading it the line goes to PATH.late instead of waiting.
//   HARNOLT_RECORD_FILE=PATH writes what it got (arguments, working folder, session, descriptors and
//                            where its output goes, HARNOLT_RECORD_VALUE, HARNOLT_PREFIX) to PATH,
//                            made whole by a rename, so a reader sees all of it or nothing.
//   HARNOLT_RECORD_DIR=DIR   the same, to a file named by its process id in DIR.
//   HARNOLT_RECORD_READY=LINE with HARNOLT_READY_FD=N, writes LINE and a newline to descriptor N
//                            once it has recorded, as a program says it is ready to its starter.
//   --pause (an argument)    then waits until it is killed.
//
// Linked statically where the programs are, so that no dynamic loading sits between exec and the
// clock.
#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool appendLine(const std::string& path, const std::string& line) {
    // Non-blocking: opening a FIFO nobody reads would otherwise wait for ever.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENXIO) fd = open((path + ".late").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());  // under PIPE_BUF: atomic
    close(fd);
    return written;
}

std::string target(int fd) {
    char path[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string("(closed)");
}

std::string description(int argc, char** argv) {
    std::string text;
    for (int i = 0; i < argc; ++i) text += std::string("arg=") + argv[i] + "\n";
    char cwd[4096] = "";
    if (getcwd(cwd, sizeof cwd)) text += std::string("cwd=") + cwd + "\n";
    text += std::string("own-session=") + (getsid(0) == getpid() ? "yes" : "no") + "\n";
    if (const char* value = std::getenv("HARNOLT_RECORD_VALUE")) text += std::string("value=") + value + "\n";
    if (const char* prefix = std::getenv("HARNOLT_PREFIX")) text += std::string("prefix=") + prefix + "\n";
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(dir)) continue;
            text += std::string("fd=") + entry->d_name + "\n";
        }
        closedir(dir);
    }
    text += "stdout=" + target(1) + "\nstderr=" + target(2) + "\n";
    return text;
}

void writeWhole(const std::string& path, const std::string& text) {
    const std::string temp = path + ".part-" + std::to_string(getpid());
    if (FILE* out = std::fopen(temp.c_str(), "w")) {
        std::fputs(text.c_str(), out);
        std::fclose(out);
        std::rename(temp.c_str(), path.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);

    bool ok = true;
    if (const char* path = std::getenv("HARNOLT_RECORD")) {
        char stamp[96];
        std::snprintf(stamp, sizeof stamp, "%lld.%09ld %d %d", static_cast<long long>(now.tv_sec), now.tv_nsec,
                      int(getpid()), int(getppid()));
        std::string line = stamp;
        for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
        ok = appendLine(path, line + "\n");
    }
    std::string full;
    if (const char* file = std::getenv("HARNOLT_RECORD_FILE")) full = file;
    if (const char* dir = std::getenv("HARNOLT_RECORD_DIR")) full = std::string(dir) + "/" + std::to_string(getpid());
    if (!full.empty()) writeWhole(full, description(argc, argv));
    const char* ready = std::getenv("HARNOLT_RECORD_READY");
    if (const char* fd = std::getenv("HARNOLT_READY_FD"); ready && fd) {
        const std::string line = std::string(ready) + "\n";
        ok = write(std::atoi(fd), line.data(), line.size()) == ssize_t(line.size()) && ok;
        close(std::atoi(fd));
    }

    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--pause") == 0)
            for (;;) pause();
    return ok ? 0 : 1;
}
