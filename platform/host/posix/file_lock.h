// An flock held on one file or folder until it goes. The lock is the lock of what is at the path
// when it is granted: a file someone deleted or replaced while we waited for it is let go, and
// the one now at the path locked instead.
#pragma once

#include <string>

namespace host::posix {

class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Missing {
        Create,  // made empty (0600), exclusively and never through a symbolic link
        Fail,    // error() is ENOENT
    };
    // A lock file is opened without following a symbolic link; any other path (a hive, a folder)
    // as it names its file.
    FileLock(const std::string& path, Mode mode, Missing missing, bool isLockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int error() const { return error_; }  // errno when not held

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace host::posix
