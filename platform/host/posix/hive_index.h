// Where the keys of a hive lie in its file, so that one key is read without reading the hive.
//
// A hive this program writes is in one form (see toRegText): every key on a line of its own that
// starts with '[', keys in the order a walk of the tree visits them (names compared without regard
// to case), no '[' starting any other line. The writer keeps, in the hive's lock file after the
// count of changes, an index of that file: its stamp (device, inode, size, time, count of changes)
// and the offsets of some of its key lines, chosen so that a search reads little whatever the
// hive holds: one at least every kIndexStride bytes, and every key whose lines take more than that
// (marked, so that a search skips them). A reader whose hive matches the stamp knows the file is as
// written (whole and well formed) and finds a key with a binary search over those lines and a scan
// of at most about kIndexStride bytes; any other file (a person's edit, an older writer's) is read
// whole as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::posix {

constexpr std::uint64_t kIndexStride = 64 << 10;

struct HiveIndex {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::uint64_t generation = 0;
    // offset << 1 of a key line's '[', | 1 when the key's lines take kIndexStride bytes or more.
    std::vector<std::uint64_t> entries;
};

// The entries for a hive's text, from the offsets of all its key lines, in order. (A fuzz run
// asks for a short stride, so that its small hives have many entries.)
std::vector<std::uint64_t> indexEntries(const std::vector<std::size_t>& keyLines, std::size_t textSize,
                                        std::uint64_t stride = kIndexStride);

// Kept in the lock file after the count of changes; true when written whole. A stored index that
// is torn or not one reads as nothing.
bool storeIndex(int lockFd, const HiveIndex& index);
std::optional<HiveIndex> loadIndex(int lockFd);

enum class KeyScan {
    Found,    // section holds the hive's header, the key's line and its values' lines
    Absent,   // no such key in the hive
    Unknown,  // the file does not read as its index says: read it whole instead
};
// Looks up the key at `path` (below the root named rootName) in the hive open as hiveFd, which
// the index describes.
KeyScan scanForKey(int hiveFd, const HiveIndex& index, std::string_view rootName, std::string_view path,
                   std::string& section);

}  // namespace host::posix
