#include "host/posix/hive_index.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "host/registry_tree.h"
#include "host/text.h"

namespace host::posix {
namespace {

constexpr off_t kIndexOffset = 8;  // after the count of changes
constexpr std::uint64_t kMagic = 0x31'58'44'49'45'56'49'48;  // "HIVEIDX1"
// More entries than a hive within its size limit can have: a larger count is no index.
constexpr std::uint64_t kMostEntries = 1 << 20;
constexpr std::size_t kChunk = 64 << 10;

std::uint64_t checksum(const std::vector<std::uint64_t>& words) {
    std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a over the words' bytes
    for (std::uint64_t word : words)
        for (int k = 0; k < 8; ++k) hash = (hash ^ ((word >> (8 * k)) & 0xFF)) * 0x100000001b3ull;
    return hash;
}

std::vector<std::uint64_t> headerOf(const HiveIndex& index) {
    return {kMagic, index.device, index.inode, std::uint64_t(index.size), std::uint64_t(index.seconds),
            std::uint64_t(index.nanoseconds), index.generation, index.entries.size()};
}
constexpr std::size_t kHeaderWords = 8;

bool readAll(int fd, void* data, std::size_t size, off_t offset) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = pread(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= std::size_t(n);
        offset += n;
    }
    return true;
}

// The lines of a file from an offset on, through one buffer that grows only for a longer line.
class LineReader {
public:
    LineReader(int fd, std::uint64_t offset, std::uint64_t end) : fd_(fd), start_(offset), end_(end) {}

    // The next line without its '\n', valid until the next call, and its offset; false at the end
    // or when the file cannot be read.
    bool next(std::string_view& line, std::uint64_t& at) {
        while (true) {
            const char* data = buffer_.data() + used_;
            if (const void* newline = std::memchr(data, '\n', buffer_.size() - used_)) {
                line = std::string_view(data, std::size_t(static_cast<const char*>(newline) - data));
                at = start_ + used_;
                used_ += line.size() + 1;
                return true;
            }
            const std::uint64_t readFrom = start_ + buffer_.size();
            if (readFrom >= end_) {
                if (used_ == buffer_.size()) return false;
                line = std::string_view(data, buffer_.size() - used_);  // the last line, without '\n'
                at = start_ + used_;
                used_ = buffer_.size();
                return true;
            }
            buffer_.erase(0, used_);
            start_ += used_;
            used_ = 0;
            const std::size_t had = buffer_.size();
            const std::size_t want = std::size_t(std::min<std::uint64_t>(std::max(kChunk, had), end_ - readFrom));
            buffer_.resize(had + want);
            if (!readAll(fd_, buffer_.data() + had, want, off_t(readFrom))) {
                failed_ = true;
                buffer_.resize(had);
                return false;
            }
        }
    }

    bool failed() const { return failed_; }

    void seek(std::uint64_t offset) {
        buffer_.clear();
        used_ = 0;
        start_ = offset;
    }

private:
    int fd_;
    std::uint64_t start_;  // the file offset of buffer_[0]
    std::uint64_t end_;
    std::string buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

// The key path a key line names below the root; nothing when it is no key line of this root.
std::optional<std::string_view> keyPathOf(std::string_view line, std::string_view rootName) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
    std::string_view inner = line.substr(1, line.size() - 2);
    if (equalIgnoringCase(inner, rootName)) return std::string_view();
    if (!startsWithIgnoringCase(inner, rootName) || inner.size() <= rootName.size() + 1 || inner[rootName.size()] != '\\')
        return std::nullopt;
    return inner.substr(rootName.size() + 1);
}

// The order keys are written in: a walk of the tree, each key before its subkeys, names compared
// as the tree orders them (without regard to case).
int compareKeyPaths(std::string_view a, std::string_view b) {
    while (true) {
        if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : a.empty() ? -1 : 1;
        const std::size_t endA = std::min(a.find('\\'), a.size()), endB = std::min(b.find('\\'), b.size());
        if (int order = compareIgnoringCase(a.substr(0, endA), b.substr(0, endB))) return order;
        a.remove_prefix(std::min(endA + 1, a.size()));
        b.remove_prefix(std::min(endB + 1, b.size()));
    }
}

std::uint64_t offsetOf(std::uint64_t entry) { return entry >> 1; }
bool isLongKey(std::uint64_t entry) { return entry & 1; }

}  // namespace

std::vector<std::uint64_t> indexEntries(const std::vector<std::size_t>& keyLines, std::size_t textSize,
                                        std::uint64_t stride) {
    std::vector<std::uint64_t> entries;
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < keyLines.size(); ++i) {
        const std::uint64_t at = keyLines[i];
        const std::uint64_t next = i + 1 < keyLines.size() ? keyLines[i + 1] : textSize;
        const bool longKey = next - at >= stride;
        if (entries.empty() || at - last >= stride || longKey) {
            entries.push_back(at << 1 | (longKey ? 1 : 0));
            last = at;
        }
    }
    return entries;
}

bool storeIndex(int lockFd, const HiveIndex& index) {
    std::vector<std::uint64_t> words = headerOf(index);
    words.insert(words.end(), index.entries.begin(), index.entries.end());
    words.push_back(checksum(words));
    const std::size_t bytes = words.size() * sizeof(std::uint64_t);
    return pwrite(lockFd, words.data(), bytes, kIndexOffset) == ssize_t(bytes);
}

std::optional<HiveIndex> loadIndex(int lockFd) {
    std::vector<std::uint64_t> words(kHeaderWords);
    if (!readAll(lockFd, words.data(), kHeaderWords * sizeof(std::uint64_t), kIndexOffset) || words[0] != kMagic ||
        words[7] > kMostEntries)
        return std::nullopt;
    HiveIndex index{words[1], words[2], std::int64_t(words[3]), std::int64_t(words[4]), std::int64_t(words[5]), words[6], {}};
    words.resize(kHeaderWords + words[7] + 1);
    if (!readAll(lockFd, words.data() + kHeaderWords, (words.size() - kHeaderWords) * sizeof(std::uint64_t),
                 kIndexOffset + off_t(kHeaderWords * sizeof(std::uint64_t))))
        return std::nullopt;
    const std::uint64_t stored = words.back();
    words.pop_back();
    if (checksum(words) != stored) return std::nullopt;
    index.entries.assign(words.begin() + kHeaderWords, words.end());
    // Offsets within the file, in order: anything else is no index of it.
    for (std::size_t i = 0; i < index.entries.size(); ++i)
        if (offsetOf(index.entries[i]) == 0 || offsetOf(index.entries[i]) >= std::uint64_t(index.size) ||
            (i > 0 && offsetOf(index.entries[i]) <= offsetOf(index.entries[i - 1])))
            return std::nullopt;
    return index;
}

KeyScan scanForKey(int hiveFd, const HiveIndex& index, std::string_view rootName, std::string_view path,
                   std::string& section) {
    if (!RegistryTree::isValidKeyPath(path)) return KeyScan::Absent;
    const std::vector<std::uint64_t>& entries = index.entries;
    if (entries.empty()) return KeyScan::Absent;  // no key line: only the root, without values
    const std::uint64_t end = std::uint64_t(index.size);
    // Every indexed offset is a key line's start: a '\n' before it, then the line.
    auto keyPathAt = [&](std::uint64_t offset) -> std::optional<std::string> {
        LineReader reader(hiveFd, offset - 1, end);
        std::string_view line;
        std::uint64_t at = 0;
        if (!reader.next(line, at) || !line.empty() || !reader.next(line, at)) return std::nullopt;
        auto keyPath = keyPathOf(line, rootName);
        if (!keyPath) return std::nullopt;
        return std::string(*keyPath);
    };
    // The first entry after the last one at or before the key.
    std::size_t low = 0, high = entries.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const std::optional<std::string> keyPath = keyPathAt(offsetOf(entries[middle]));
        if (!keyPath) return KeyScan::Unknown;
        if (compareKeyPaths(*keyPath, path) <= 0) low = middle + 1;
        else high = middle;
    }
    LineReader reader(hiveFd, offsetOf(entries[low == 0 ? 0 : low - 1]), end);
    std::string_view line;
    std::uint64_t at = 0;
    bool inKey = false;
    while (reader.next(line, at)) {
        if (line.empty() || line.front() != '[') {
            if (inKey) section.append(line).push_back('\n');
            continue;
        }
        if (inKey) return KeyScan::Found;  // the next key's line ends the key's values
        const std::optional<std::string_view> keyPath = keyPathOf(line, rootName);
        if (!keyPath) return KeyScan::Unknown;
        const int order = compareKeyPaths(*keyPath, path);
        if (order > 0) return KeyScan::Absent;  // written in order: the key would have come by now
        if (order == 0) {
            inKey = true;
            section = "Windows Registry Editor Version 5.00\n";
            section.append(line).push_back('\n');
            continue;
        }
        // A key before it whose lines are long: its lines end where the next entry begins.
        auto entry = std::lower_bound(entries.begin(), entries.end(), at << 1);
        if (entry != entries.end() && offsetOf(*entry) == at && isLongKey(*entry)) {
            if (++entry == entries.end()) return KeyScan::Absent;
            reader.seek(offsetOf(*entry));
        }
    }
    if (reader.failed()) return KeyScan::Unknown;
    return inKey ? KeyScan::Found : KeyScan::Absent;
}

}  // namespace host::posix
