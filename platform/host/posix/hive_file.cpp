#include "host/posix/hive_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::posix {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

// A lock on the hive's lock file, released when it goes.
class HiveLock {
public:
    HiveLock(const std::string& path, bool exclusive) {
        fd_ = open(path.c_str(), (exclusive ? O_RDWR : O_RDONLY) | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0 && !exclusive) fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~HiveLock() {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    bool held() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The count of changes stored in the lock file; 0 for a new one.
    std::uint64_t generation() const {
        std::uint64_t value = 0;
        if (fd_ < 0 || pread(fd_, &value, sizeof value, 0) != ssize_t(sizeof value)) return 0;
        return value;
    }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

RegistryStatus statusOf(int error) {
    return error == EACCES || error == EPERM || error == EROFS ? RegistryStatus::AccessDenied
                                                               : RegistryStatus::StorageFailed;
}

bool readAll(int fd, std::string& out) {
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, std::size_t(n));
    }
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

HiveFile::HiveFile(std::string path, std::string rootName)
    : path_(std::move(path)), lockPath_(path_ + ".lock"), rootName_(std::move(rootName)) {}

bool HiveFile::mayWrite() const {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) return errno == ENOENT;
    return (st.st_mode & S_IWUSR) != 0;
}

RegistryStatus HiveFile::load(std::uint64_t generation) {
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // No file is an empty hive; the first change writes it.
        if (!stamp_ || stamp_->size != -1) {
            tree_ = RegistryTree();
            damaged_ = false;
            stamp_ = Stamp{};
            stamp_->generation = generation;
        }
        return RegistryStatus::Ok;
    }
    if (fd < 0) return statusOf(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        int error = errno;
        close(fd);
        return statusOf(error);
    }
    Stamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, generation};
    if (stamp_ && *stamp_ == stamp) {
        close(fd);
        return damaged_ ? RegistryStatus::Damaged : RegistryStatus::Ok;
    }
    std::string bytes;
    bool readOk = readAll(fd, bytes);
    int error = errno;
    close(fd);
    if (!readOk) return statusOf(error);

    RegistryTree tree;
    try {
        tree.merge(bytes, rootName_);
    } catch (const RegTextError& e) {
        stamp_ = stamp;
        damaged_ = true;
        tree_ = RegistryTree();
        if (reportedDamage_ != stamp) {
            reportedDamage_ = stamp;
            std::fprintf(stderr, "%s: %s:%zu: %s (the registry hive is damaged; it is left as it is)\n",
                         program_invocation_short_name, path_.c_str(), e.line(), e.reason().c_str());
        }
        return RegistryStatus::Damaged;
    }
    tree_ = std::move(tree);
    stamp_ = stamp;
    damaged_ = false;
    return RegistryStatus::Ok;
}

RegistryStatus HiveFile::read(const std::function<void(const RegistryTree&)>& reader) {
    HiveLock lock(lockPath_, false);  // a folder we may not write: read without the lock
    RegistryStatus status = load(lock.generation());
    if (status == RegistryStatus::Ok) reader(tree_);
    return status;
}

RegistryStatus HiveFile::update(const std::function<bool(RegistryTree&)>& change) {
    HiveLock lock(lockPath_, true);
    if (!lock.held()) return statusOf(lock.error());
    const std::uint64_t generation = lock.generation();
    RegistryStatus status = load(generation);
    if (status != RegistryStatus::Ok) return status;
    if (!mayWrite()) return RegistryStatus::AccessDenied;
    RegistryTree changed = tree_;
    // A hive nobody changed is never rewritten.
    if (!change(changed) || changed == tree_) return RegistryStatus::Ok;
    removeStaleTemporaries();
    status = write(changed, lock.fd(), generation + 1);
    if (status == RegistryStatus::Ok) tree_ = std::move(changed);
    return status;
}

RegistryStatus HiveFile::write(const RegistryTree& tree, int lockFd, std::uint64_t generation) {
    const std::string text = tree.toRegText(rootName_);
    std::string temp = path_ + std::string(kTemporaryMark) + "XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return statusOf(errno);
    struct stat old {};
    mode_t mode = stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // Bumped before the rename: a writer killed in between only makes readers read again.
    if (ok && pwrite(lockFd, &generation, sizeof generation, 0) != ssize_t(sizeof generation)) {
        ok = false;
        error = errno;
    }
    if (!ok || rename(temp.c_str(), path_.c_str()) != 0) {
        if (ok) error = errno;
        unlink(temp.c_str());
        return statusOf(error);
    }
    // The rename itself must reach the disk before the change counts as stored.
    int dir = open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0)
        stamp_ = Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, generation};
    else
        stamp_.reset();
    damaged_ = false;
    return RegistryStatus::Ok;
}

// Temporaries of a writer that was killed; only a holder of the exclusive lock makes them, and
// the caller holds it.
void HiveFile::removeStaleTemporaries() const {
    const std::string folder = folderOf(path_);
    const std::string mark = path_.substr(path_.rfind('/') + 1) + std::string(kTemporaryMark);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.starts_with(mark) && name.size() == mark.size() + 6) unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

}  // namespace host::posix
