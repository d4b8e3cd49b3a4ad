// One registry hive stored as a .reg file, shared by several processes.
//
// Readers hold a shared flock on the lock file beside the hive while they read; a change holds
// it exclusively, and the hive file too (so that a lock file deleted under a change does not let
// a second change in), re-reads, applies, writes a temporary file, syncs it and renames it over
// the hive. A process killed at any instant leaves the old hive or the new one, whole; the next
// change removes its temporary. The parsed tree of a hive up to kMaxKeptHiveBytes is kept and the
// file read again only when it changed since: another inode, size or time, or another generation
// (a count every change bumps in the lock file, since a rename can reuse an inode within one tick
// of the file system's clock). Anything but a regular file, or a file over kMaxHiveBytes, is
// refused, named on standard error and never rewritten, as is a damaged hive; a change that would
// make the hive larger than that is refused the same way (StorageFailed), the old file kept.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "host/machine.h"
#include "host/registry_tree.h"

namespace host::posix {

// Far above any hive a person makes, below what would exhaust a computer's memory.
constexpr off_t kMaxHiveBytes = off_t(256) << 20;
// Larger hives are read again on each call rather than held in memory for a program's life.
constexpr off_t kMaxKeptHiveBytes = off_t(1) << 20;

class HiveFile {
public:
    // rootName: the key lines' root in the file ("HKEY_LOCAL_MACHINE"); maxBytes: the most the
    // file may hold, read or written.
    HiveFile(std::string path, std::string rootName, off_t maxBytes = kMaxHiveBytes);

    RegistryStatus read(const std::function<void(const RegistryTree&)>& reader);
    // As read, for a reader that looks at one key only: it is shown a tree that holds that key
    // with its values (and the keys above it) as the hive has them, and nothing else. A large
    // hive this program wrote is not read whole for it (see hive_index.h).
    RegistryStatus readKey(std::string_view path, const std::function<void(const RegistryTree&)>& reader);
    RegistryStatus update(const std::function<bool(RegistryTree&)>& change);
    // False when the hive file lacks its owner's write bit (our form of a read-only file).
    bool mayWrite() const;
    // Writes the hive, with what it starts with, when there is no file, under the lock; 0, else an
    // errno.
    int createIfMissing(const RegistryTree& initial = RegistryTree());

    const std::string& path() const { return path_; }

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;  // -1: no file (an empty hive)
        long long seconds = 0;
        long nanoseconds = 0;
        std::uint64_t generation = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    // Brings tree_ up to the file's state; the caller holds the lock.
    RegistryStatus load(std::uint64_t generation);
    RegistryStatus applyChange(const std::function<bool(RegistryTree&)>& change);
    // Marks the file as unreadable (damaged_) and names it with the reason, once a state of it.
    RegistryStatus refuse(const Stamp& stamp, const std::string& where, const std::string& reason);
    void releaseLargeTree();
    // The key as the index finds it without reading the hive whole; nothing when the hive cannot
    // be read so (no index of this very file, a small hive that is kept anyway).
    std::optional<RegistryTree> scanKey(int lockFd, std::uint64_t generation, std::string_view path) const;
    RegistryStatus write(const RegistryTree& tree, int lockFd, std::uint64_t generation);
    void removeStaleTemporaries() const;

    std::string path_;
    std::string lockPath_;
    std::string rootName_;
    off_t maxBytes_;
    std::optional<Stamp> stamp_;  // of what tree_ holds
    RegistryTree tree_;
    bool damaged_ = false;
    std::optional<Stamp> reportedDamage_;  // the damaged state already named on standard error
};

}  // namespace host::posix
