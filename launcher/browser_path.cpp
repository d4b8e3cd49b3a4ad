#include "browser_path.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view Blanks = " \t";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The path inside a text that does not begin with a quote; `start` is its first non-blank.
std::string_view unquotedPath(std::string_view text, std::size_t start) {
    std::size_t wordEnd = text.find_first_of(Blanks, start);
    if (wordEnd == std::string_view::npos) wordEnd = text.size();
    std::size_t begin = start;
    std::size_t colon = text.find(':', start);
    if (colon < wordEnd && colon > start) begin = colon - 1;
    else if (colon == start) begin = colon;

    // Each dot's look-ahead stops at the first blank or separator; every dot before a separator
    // so found lies in a directory name too, so the scan resumes past it and stays linear.
    std::size_t from = begin;
    for (;;) {
        std::size_t dot = text.find('.', from);
        if (dot == std::string_view::npos) break;
        std::size_t stop = text.find_first_of(" \t\\/", dot + 1);
        if (stop != std::string_view::npos && isSeparator(text[stop])) {
            from = stop + 1;
            continue;
        }
        std::size_t end = dot + 1;
        while (end < text.size() && end < dot + 4 && !isBlank(text[end]) && text[end] != '"') ++end;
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

    if (path.size() >= BrowserPathSize) return;
    std::memcpy(BrowserPath, path.data(), path.size());
    BrowserPath[path.size()] = '\0';
}
