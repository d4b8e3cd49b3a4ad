/*
 * Derives a prefix's bus name and its key binding command from the same folderSpelling result, so
 * both stand for one folder however it was written.
 */
#include "host/portal/hot_key_service_name.h"

#include <cstdint>
#include <cstdio>

#include "host/folder_spelling.h"

namespace host::portal {
namespace {

// A word as a shell reads it back: quoted unless it is plain.
std::string shellWord(const std::string& word) {
    if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./-+=:,") ==
                             std::string::npos)
        return word;
    // Single quotes keep all but a quote itself literal, so o'neil becomes 'o'\''neil', and an
    // empty word becomes ''.
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string prefixTag(const std::string& prefix) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    // Unsigned bytes matter: a sign-extended char would change the hash's upper bits for non-ASCII
    // folders.
    for (unsigned char c : folderSpelling(prefix)) hash = (hash ^ c) * 1099511628211ull;
    // Room for the p, 16 digits and the ending null: 1 + 16 + 1 = 18.
    char text[18];
    std::snprintf(text, sizeof text, "p%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string hotKeyServiceName(const std::string& prefix) { return "org.harnolt.HotKey." + prefixTag(prefix); }

std::string hotKeyBindCommand(const std::string& tool, const std::string& prefix) {
    return shellWord(tool) + " --prefix " + shellWord(folderSpelling(prefix)) + " hotkey";
}

}  // namespace host::portal
