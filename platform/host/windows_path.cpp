/*
 * Turns path text into a resolved drive letter plus component list, and back into text. The parser
 * does all the checking and resolving, so the text, key and parent methods work on the component
 * list alone, and two spellings of one path give equal keys.
 */
#include "host/windows_path.h"

#include "host/text.h"

namespace host {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string WindowsPath::text() const {
    // Braces make a two-character string here; parentheses would take the drive letter as a repeat
    // count.
    std::string out{drive, ':'};
    if (components.empty()) return out + '\\';
    for (const std::string& c : components) out += '\\' + c;
    return out;
}

std::string WindowsPath::key() const { return foldCase(text()); }

WindowsPath WindowsPath::parent() const {
    WindowsPath up = *this;
    if (!up.components.empty()) up.components.pop_back();
    return up;
}

std::optional<WindowsPath> parseWindowsPath(std::string_view text) {
    if (text.size() < 3 || !isDriveLetter(text[0]) || text[1] != ':' || !isSeparator(text[2])) return std::nullopt;
    // A NUL ends the path for every C function below: what follows it would go unchecked.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    WindowsPath path;
    path.drive = upperAscii(text[0]);
    // Starts on the separator after the colon. "C:\a\..\b" adds a, drops it again at "..", then
    // adds b, leaving "C:\b".
    std::size_t i = 2;
    while (i < text.size()) {
        while (i < text.size() && isSeparator(text[i])) ++i;
        std::size_t end = i;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        std::string_view part = text.substr(i, end - i);
        i = end;
        // A trailing separator leaves an empty last part, dropped here.
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!path.components.empty()) path.components.pop_back();
            continue;
        }
        path.components.emplace_back(part);
    }
    return path;
}

}  // namespace host
