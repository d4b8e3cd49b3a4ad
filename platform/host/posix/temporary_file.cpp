/*
 * Creates temporary files beside a given path and clears away leftover ones. Leftovers are
 * recognised by name alone, so the pattern used for creating and the one used for removing have to
 * stay in step.
 */
#include "host/posix/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace host::posix {
namespace {

constexpr std::string_view kMark = ".tmp-";
constexpr std::size_t kRandomLength = 6;  // mkostemp's XXXXXX

// Removes the entries of the path's folder named "<name><mark>..." whose rest `matches`.
template <class Matches>
void removeBeside(const std::string& path, std::string_view mark, Matches matches) {
    const std::size_t slash = path.rfind('/');
    // "a" gives ".", "/a" gives "/" and "/x/a" gives "/x".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string start = path.substr(slash == std::string::npos ? 0 : slash + 1) + std::string(mark);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        // The flag 0 leaves folders alone, even when their name matches.
        if (name.starts_with(start) && matches(name.substr(start.size()))) unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

}  // namespace

int createTemporaryFor(const std::string& path, std::string& temporary) {
    temporary = path + std::string(kMark) + std::string(kRandomLength, 'X');
    // mkostemp writes the chosen name over the X's, so the caller finds the real path in
    // `temporary`; the result is -1 on failure.
    return mkostemp(temporary.data(), O_CLOEXEC);
}

void removeStaleTemporaries(const std::string& path) {
    removeBeside(path, kMark, [](std::string_view rest) { return rest.size() == kRandomLength; });
}

void removeEarlierVersionsTemporaries(const std::string& path) {
    removeBeside(path, ".new-", [](std::string_view rest) {
        // "settings.new-12" goes, "settings.new-1a" stays.
        return !rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos;
    });
}

}  // namespace host::posix
