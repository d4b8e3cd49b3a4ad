// The "browser" of the end-to-end tests: appends one line, its pid and then its arguments
// separated by tabs, to the file $HARNOLT_RECORD names. One write with O_APPEND, so lines of
// programs started at once never mix.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* path = std::getenv("HARNOLT_RECORD");
    if (!path) return 2;
    std::string line = std::to_string(getpid());
    for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
    line += '\n';
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());
    close(fd);
    return written ? 0 : 1;
}
