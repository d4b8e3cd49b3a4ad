#include "host/posix/hive_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix/file_lock.h"
#include "host/posix/hive_index.h"
#include "host/reg_text.h"
#include "host/posix/temporary_file.h"

namespace host::posix {
namespace {

// The count of changes stored in a hive's lock file; 0 for a new one.
std::uint64_t generationOf(const FileLock& lock) {
    std::uint64_t value = 0;
    if (!lock.held() || pread(lock.fd(), &value, sizeof value, 0) != ssize_t(sizeof value)) return 0;
    return value;
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

RegistryStatus statusOf(int error) {
    return error == EACCES || error == EPERM || error == EROFS ? RegistryStatus::AccessDenied
                                                               : RegistryStatus::StorageFailed;
}

// At most `limit` bytes and one more, so that a file larger than the limit shows as such.
bool readAtMost(int fd, std::size_t expected, std::size_t limit, std::string& out) {
    out.resize(std::min(expected, limit) + 1);
    std::size_t done = 0;
    while (true) {
        if (done == out.size()) {
            if (done > limit) break;
            out.resize(std::min(done * 2, limit + 1));
        }
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += std::size_t(n);
    }
    out.resize(done);
    return true;
}

const char* kindOf(mode_t mode) {
    return S_ISDIR(mode)    ? "a folder"
         : S_ISFIFO(mode)   ? "a FIFO"
         : S_ISCHR(mode)    ? "a character device"
         : S_ISBLK(mode)    ? "a block device"
         : S_ISSOCK(mode)   ? "a socket"
                            : "not a regular file";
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

// What a hive over the limit is told it is.
std::string largerThan(off_t maxBytes) {
    const std::string most = maxBytes % (off_t(1) << 20) == 0 ? std::to_string(maxBytes >> 20) + " MiB"
                                                               : std::to_string(maxBytes) + " bytes";
    return "larger than " + most + ", the most a hive may hold";
}

}  // namespace

HiveFile::HiveFile(std::string path, std::string rootName, off_t maxBytes)
    : path_(std::move(path)), lockPath_(path_ + ".lock"), rootName_(std::move(rootName)), maxBytes_(maxBytes) {}

bool HiveFile::mayWrite() const {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) return errno == ENOENT;
    return (st.st_mode & S_IWUSR) != 0;
}

RegistryStatus HiveFile::load(std::uint64_t generation) {
    // O_NONBLOCK: a FIFO in the hive's place is refused, not waited on.
    int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return refuse(stamp, path_, std::string(kindOf(st.st_mode)) + ", not a regular file");
    }
    const std::string tooLarge = largerThan(maxBytes_);
    if (st.st_size > maxBytes_) {
        close(fd);
        return refuse(stamp, path_, tooLarge);
    }
    std::string bytes;
    bool readOk = readAtMost(fd, std::size_t(st.st_size), std::size_t(maxBytes_), bytes);
    int error = errno;
    close(fd);
    if (!readOk) return statusOf(error);
    if (bytes.size() > std::size_t(maxBytes_)) return refuse(stamp, path_, tooLarge);  // grew while read

    RegistryTree tree;
    try {
        mergeRegText(tree, bytes, rootName_);
    } catch (const RegTextError& e) {
        return refuse(stamp, path_ + ":" + std::to_string(e.line()), e.reason() + " (the registry hive is damaged)");
    }
    tree_ = std::move(tree);
    stamp_ = stamp;
    damaged_ = false;
    return RegistryStatus::Ok;
}

RegistryStatus HiveFile::refuse(const Stamp& stamp, const std::string& where, const std::string& reason) {
    stamp_ = stamp;
    damaged_ = true;
    tree_ = RegistryTree();
    if (reportedDamage_ != stamp) {
        reportedDamage_ = stamp;
        std::fprintf(stderr, "%s: %s: %s; it is left as it is\n", program_invocation_short_name, where.c_str(),
                     reason.c_str());
    }
    return RegistryStatus::Damaged;
}

// A large hive's tree is not kept between calls: a resident program that read one value at its
// start holds no more memory for a hive of 100 MB than for one of 1 KB.
void HiveFile::releaseLargeTree() {
    if (!stamp_ || stamp_->size <= kMaxKeptHiveBytes) return;
    tree_ = RegistryTree();
    stamp_.reset();
    damaged_ = false;
    malloc_trim(0);  // give the freed pages back, or the memory stays resident all the same
}

RegistryStatus HiveFile::read(const std::function<void(const RegistryTree&)>& reader) {
    // In a folder we may not write, with no lock file yet: read without the lock.
    FileLock lock(lockPath_, FileLock::Mode::Shared, FileLock::Missing::Create, true);
    RegistryStatus status = load(generationOf(lock));
    if (status == RegistryStatus::Ok) reader(tree_);
    releaseLargeTree();
    return status;
}

RegistryStatus HiveFile::readKey(std::string_view path, const std::function<void(const RegistryTree&)>& reader) {
    FileLock lock(lockPath_, FileLock::Mode::Shared, FileLock::Missing::Create, true);
    const std::uint64_t generation = generationOf(lock);
    if (lock.held()) {
        if (std::optional<RegistryTree> key = scanKey(lock.fd(), generation, path)) {
            reader(*key);
            return RegistryStatus::Ok;
        }
    }
    RegistryStatus status = load(generation);
    if (status == RegistryStatus::Ok) reader(tree_);
    releaseLargeTree();
    return status;
}

std::optional<RegistryTree> HiveFile::scanKey(int lockFd, std::uint64_t generation, std::string_view path) const {
    int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<HiveIndex> index;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxKeptHiveBytes && st.st_size <= maxBytes_)
        index = loadIndex(lockFd);
    // Only the very file the index was made of: same inode, size and time, and no change since.
    if (!index || index->device != std::uint64_t(st.st_dev) || index->inode != std::uint64_t(st.st_ino) ||
        index->size != st.st_size || index->seconds != st.st_mtim.tv_sec || index->nanoseconds != st.st_mtim.tv_nsec ||
        index->generation != generation) {
        close(fd);
        return std::nullopt;
    }
    std::string section;
    const KeyScan found = scanForKey(fd, *index, rootName_, path, section);
    close(fd);
    if (found == KeyScan::Unknown) return std::nullopt;
    RegistryTree key;
    if (found == KeyScan::Found) {
        try {
            mergeRegText(key, section, rootName_);
        } catch (const RegTextError&) {
            return std::nullopt;  // not as written after all: the whole read names what is wrong
        }
    }
    return key;
}

RegistryStatus HiveFile::update(const std::function<bool(RegistryTree&)>& change) {
    RegistryStatus status = applyChange(change);
    releaseLargeTree();
    return status;
}

RegistryStatus HiveFile::applyChange(const std::function<bool(RegistryTree&)>& change) {
    FileLock lock(lockPath_, FileLock::Mode::Exclusive, FileLock::Missing::Create, true);
    if (!lock.held()) return statusOf(lock.error());
    // The hive itself too: a change that found its lock file deleted by someone (and made a new
    // one) still waits here for the change that holds the old one.
    FileLock hiveLock(path_, FileLock::Mode::Exclusive, FileLock::Missing::Create, false);
    if (!hiveLock.held()) return statusOf(hiveLock.error());
    const std::uint64_t generation = generationOf(lock);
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

int HiveFile::createIfMissing(const RegistryTree& initial) {
    FileLock lock(lockPath_, FileLock::Mode::Exclusive, FileLock::Missing::Create, true);
    if (!lock.held()) return lock.error();
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0) return 0;
    if (errno != ENOENT) return errno;
    removeStaleTemporaries();
    return write(initial, lock.fd(), generationOf(lock) + 1) == RegistryStatus::Ok ? 0 : EIO;
}

RegistryStatus HiveFile::write(const RegistryTree& tree, int lockFd, std::uint64_t generation) {
    std::vector<std::size_t> keyLines;
    const std::string text = toRegText(tree, rootName_, keyLines);
    // A hive too large to be read again would lock every later call out: the change is refused.
    if (text.size() > std::size_t(maxBytes_)) {
        std::fprintf(stderr, "%s: %s: the change would make it %s; it is left as it is\n",
                     program_invocation_short_name, path_.c_str(), largerThan(maxBytes_).c_str());
        return RegistryStatus::StorageFailed;
    }
    std::string temp;
    int fd = createTemporaryFor(path_, temp);
    if (fd < 0) return statusOf(errno);
    struct stat old {};
    // A new hive is its owner's alone (HKEY_CURRENT_USER is private); an old one keeps its modes.
    mode_t mode = stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600;
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    int error = errno;
    // The index names this very file; a rename keeps its inode and time.
    struct stat written {};
    const bool indexed = ok && fstat(fd, &written) == 0;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // Bumped before the rename: a writer killed in between only makes readers read again.
    if (ok && pwrite(lockFd, &generation, sizeof generation, 0) != ssize_t(sizeof generation)) {
        ok = false;
        error = errno;
    }
    // An index that cannot be stored only makes readers read the hive whole.
    if (ok && indexed)
        storeIndex(lockFd, HiveIndex{std::uint64_t(written.st_dev), std::uint64_t(written.st_ino), written.st_size,
                                     written.st_mtim.tv_sec, written.st_mtim.tv_nsec, generation,
                                     indexEntries(keyLines, text.size())});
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
    posix::removeStaleTemporaries(path_);
    removeEarlierVersionsTemporaries(path_);
}

}  // namespace host::posix
