#include "browser_path.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view Blanks = " \t";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Only such a path is absolute enough to start: anything else is looked up in the current
// directory. (Byte-wise ASCII, as the rest of the scan.)
bool beginsWithDrive(std::string_view path) {
    return path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':';
}

// The path inside a text that does not begin with a quote; `start` is its first non-blank.
std::string_view unquotedPath(std::string_view text, std::size_t start) {
    // The drive letter stands before the first ':', wherever that is. With no ':' at all the
    // path begins at the first non-blank, and a ':' that opens the text begins it itself; either
    // has no drive, so the caller gives nothing for it.
    const std::size_t colon = text.find(':');
    std::size_t begin = start;
    if (colon != std::string_view::npos) begin = colon == 0 ? 0 : colon - 1;

    // Each dot's look-ahead stops at the first blank or '\'; every dot before a '\' so found
    // lies in a directory name too, so the scan resumes past it and stays linear.
    std::size_t from = begin;
    for (;;) {
        const std::size_t dot = text.find('.', from);
        if (dot == std::string_view::npos) break;
        const std::size_t stop = text.find_first_of(" \t\\", dot + 1);
        if (stop != std::string_view::npos && text[stop] == '\\') {
            from = stop + 1;
            continue;
        }
        // The extension is the three characters after the dot, whatever they are.
        if (text.size() - dot > 3) return text.substr(begin, dot + 4 - begin);
        // A shorter one ends the text; a blank or quote there is no part of a file name.
        std::size_t end = dot + 1;
        while (end < text.size() && !isBlank(text[end]) && text[end] != '"') ++end;
        return text.substr(begin, end - begin);
    }
    std::size_t end = text.find_first_of(Blanks, begin);
    if (end == std::string_view::npos) end = text.size();
    return text.substr(begin, end - begin);
}

} // namespace

void ExtractBrowserPath(const char* commandText, char* BrowserPath) {
    if (BrowserPath == nullptr) return;
    BrowserPath[0] = '\0';
    if (commandText == nullptr) return;

    // Read in place: the text is never written, so no working copy with end marks is needed.
    const std::string_view text(commandText);
    const std::size_t start = text.find_first_not_of(Blanks);
    if (start == std::string_view::npos) return;

    std::string_view path;
    if (text[start] == '"') {
        std::size_t close = text.find('"', start + 1);
        if (close == std::string_view::npos) close = text.size();
        path = text.substr(start + 1, close - start - 1);
    } else {
        path = unquotedPath(text, start);
    }

    if (path.size() >= BrowserPathSize || !beginsWithDrive(path)) return;
    std::memcpy(BrowserPath, path.data(), path.size());
    BrowserPath[path.size()] = '\0';
}
