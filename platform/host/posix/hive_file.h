// One registry hive stored as a .reg file, shared by several processes.
//
// Readers hold a shared flock on the lock file beside the hive while they read; a change holds
// it exclusively, re-reads, applies, writes a temporary file, syncs it and renames it over the
// hive. A process killed at any instant leaves the old hive or the new one, whole. The parsed
// tree is kept and the file read again only when it changed since: another inode, size or time,
// or another generation (a count every change bumps in the lock file, since a rename can reuse an
// inode within one tick of the file system's clock).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <sys/types.h>

#include "host/machine.h"
#include "host/registry_tree.h"

namespace host::posix {

class HiveFile {
public:
    // rootName: the key lines' root in the file ("HKEY_LOCAL_MACHINE").
    HiveFile(std::string path, std::string rootName);

    RegistryStatus read(const std::function<void(const RegistryTree&)>& reader);
    RegistryStatus update(const std::function<bool(RegistryTree&)>& change);
    // False when the hive file lacks its owner's write bit (our form of a read-only file).
    bool mayWrite() const;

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
    RegistryStatus write(const RegistryTree& tree, int lockFd, std::uint64_t generation);
    void removeStaleTemporaries() const;

    std::string path_;
    std::string lockPath_;
    std::string rootName_;
    std::optional<Stamp> stamp_;  // of what tree_ holds
    RegistryTree tree_;
    bool damaged_ = false;
    std::optional<Stamp> reportedDamage_;  // the damaged state already named on standard error
};

}  // namespace host::posix
