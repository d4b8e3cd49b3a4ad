/* Stands in for the browser: notes the moment it runs and exits.
   The clock is read before anything else; the line "SECONDS.NANOSECONDS PID PPID" then goes to the
   FIFO beside this program (PROGRAM.fifo) when someone reads it, else is appended to PROGRAM.late.
   Built static so that no dynamic loading sits between exec and the clock. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);

    char line[96];
    int length = snprintf(line, sizeof line, "%lld.%09ld %d %d\n", (long long)now.tv_sec, now.tv_nsec, (int)getpid(),
                          (int)getppid());
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 8);
    if (n <= 0) return 1;
    strcpy(path + n, ".fifo");
    /* Non-blocking: with nobody reading, opening a FIFO for writing would wait forever. */
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        strcpy(path + n, ".late");
        fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd < 0) return 1;
    int ok = write(fd, line, (size_t)length) == length; /* under PIPE_BUF: one atomic write */
    close(fd);
    return ok ? 0 : 1;
}
