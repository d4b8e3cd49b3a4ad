#include "host/posix/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace host::posix {
namespace {

constexpr std::string_view kMark = ".tmp-";
constexpr std::size_t kRandomLength = 6;  // mkostemp's XXXXXX

}  // namespace

int createTemporaryFor(const std::string& path, std::string& temporary) {
    temporary = path + std::string(kMark) + std::string(kRandomLength, 'X');
    return mkostemp(temporary.data(), O_CLOEXEC);
}

void removeStaleTemporaries(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string mark = path.substr(slash == std::string::npos ? 0 : slash + 1) + std::string(kMark);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.starts_with(mark) && name.size() == mark.size() + kRandomLength) unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

}  // namespace host::posix
