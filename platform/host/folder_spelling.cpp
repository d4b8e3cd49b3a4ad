/*
 * Turns a path into one comparable text by resolving it against the file system, then tidying the
 * text.
 */
#include "host/folder_spelling.h"

#include <filesystem>

namespace host {

std::string folderSpelling(const std::string& path) {
    std::error_code error;
    std::filesystem::path spelled = std::filesystem::absolute(path, error);
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(spelled, error);
    // On failure the absolute path stands, links unresolved.
    if (!error) spelled = resolved;
    std::string text = spelled.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace host
