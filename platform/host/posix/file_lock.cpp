#include "host/posix/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::posix {
namespace {

// Still the file at the path: the same device and inode.
bool isAtPath(int fd, const std::string& path, bool follow) {
    struct stat held {};
    struct stat now {};
    if (fstat(fd, &held) != 0) return false;
    if ((follow ? stat(path.c_str(), &now) : lstat(path.c_str(), &now)) != 0) return false;
    return held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

}  // namespace

FileLock::FileLock(const std::string& path, Mode mode, Missing missing, bool isLockFile) {
    const bool exclusive = mode == Mode::Exclusive;
    // O_NONBLOCK: a FIFO in the file's place must not hang the open.
    const int flags = (isLockFile && exclusive ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC |
                      (isLockFile ? O_NOFOLLOW : 0);
    // Each round another process replaced the file; a file that never stays put is given up on.
    for (int round = 0; round < 1000; ++round) {
        fd_ = open(path.c_str(), flags);
        if (fd_ < 0 && errno == ENOENT && missing == Missing::Create) {
            fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
            if (fd_ < 0 && errno == EEXIST) {
                struct stat st {};
                if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;  // a link to nowhere
                else continue;  // another process made it first
            }
            if (fd_ >= 0) fchmod(fd_, 0600);  // whatever the umask
        }
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        int locked;
        while ((locked = flock(fd_, exclusive ? LOCK_EX : LOCK_SH)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            error_ = errno;
            close(fd_);
            fd_ = -1;
            return;
        }
        if (isAtPath(fd_, path, !isLockFile)) return;
        // Deleted or replaced while we waited: whoever holds the new one decides.
        close(fd_);
        fd_ = -1;
    }
    error_ = EAGAIN;
}

FileLock::~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
}

}  // namespace host::posix
