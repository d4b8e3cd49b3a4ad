#include "desktop_entry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "host/folder_spelling.h"
#include "host/text.h"

namespace prefix_tool {
namespace {

// An XDG value that is not an absolute path is ignored, and HOME is used.
std::string homeFolder(const char* xdgName, const char* fallback, const char* what) {
    const char* xdg = std::getenv(xdgName);
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        throw std::runtime_error(std::string("neither ") + xdgName + " nor HOME is set: no place for " + what);
    return std::string(home) + "/" + fallback;
}

bool isControl(char32_t code) { return code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// One argument's field codes: %% is a %, the codes of files, URLs, the icon, the name and the
// entry's location expand to nothing here (no file is handed over), as the deprecated ones do.
// False for a code no desktop knows, or a % that ends the argument.
bool expandFieldCodes(const std::string& argument, std::string& out, bool& onlyCodes) {
    onlyCodes = !argument.empty();
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '%') {
            out += argument[i];
            onlyCodes = false;
            continue;
        }
        if (++i == argument.size()) return false;
        if (argument[i] == '%') {
            out += '%';
            onlyCodes = false;
        } else if (std::string_view("fFuUickdDnNvm").find(argument[i]) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// The arguments of an Exec value as the shell's quoting reads them: blanks separate them, double
// quotes keep them together with \" \` \$ \\ as escapes, single quotes keep everything, a
// backslash outside quotes takes the next character as it is.
std::optional<std::vector<std::string>> splitArguments(const std::string& value) {
    std::vector<std::string> arguments;
    std::string current;
    bool started = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (isBlank(c)) {
            if (started) arguments.push_back(std::exchange(current, {}));
            started = false;
            continue;
        }
        started = true;
        if (c == '"') {
            for (++i; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < value.size() && std::string_view("\"`$\\").find(value[i + 1]) != std::string_view::npos)
                    ++i;
                current += value[i];
            }
            if (i == value.size()) return std::nullopt;
        } else if (c == '\'') {
            const std::size_t end = value.find('\'', i + 1);
            if (end == std::string::npos) return std::nullopt;
            current.append(value, i + 1, end - i - 1);
            i = end;
        } else if (c == '\\') {
            if (++i == value.size()) return std::nullopt;
            current += value[i];
        } else {
            current += c;
        }
    }
    if (started) arguments.push_back(current);
    return arguments;
}

}  // namespace

std::optional<std::string> entryTextProblem(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto character = host::utf8CharacterAt(text, i);
        if (!character) return "it holds bytes that are not UTF-8";
        if (isControl(character->code))
            return "it holds a control character (such as a newline or a tab)";
        i += character->length;
    }
    return std::nullopt;
}

std::string printablePath(std::string_view path) {
    static const char* const hex = "0123456789abcdef";
    std::string shown = "'";
    for (std::size_t i = 0; i < path.size();) {
        const auto character = host::utf8CharacterAt(path, i);
        if (character && !isControl(character->code)) {
            shown.append(path, i, character->length);
            i += character->length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(path[i++]);
        shown += byte == '\n' ? std::string("\\n") : std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
    }
    return shown + "'";
}

std::string entryString(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        switch (value[i]) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case ' ': out += i == 0 || i + 1 == value.size() ? "\\s" : " "; break;
            default: out += value[i];
        }
    }
    return out;
}

std::string entryStringValue(std::string_view text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t known = i + 1 < text.size() && text[i] == '\\' ? std::string_view("sntr\\").find(text[i + 1])
                                                                         : std::string_view::npos;
        if (known == std::string_view::npos) {
            value += text[i];
        } else {
            value += " \n\t\r\\"[known];
            ++i;
        }
    }
    return value;
}

std::string desktopQuoted(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return entryString(quoted + '"');
}

std::optional<std::vector<std::string>> execArguments(std::string_view text) {
    auto split = splitArguments(entryStringValue(text));
    if (!split) return std::nullopt;
    std::vector<std::string> arguments;
    for (const std::string& argument : *split) {
        std::string expanded;
        bool onlyCodes = false;
        if (!expandFieldCodes(argument, expanded, onlyCodes)) return std::nullopt;
        if (!onlyCodes) arguments.push_back(expanded);
    }
    return arguments;
}

std::optional<std::string> desktopEntryKey(std::string_view file, std::string_view key) {
    std::stringstream in{std::string(file)};
    bool inEntry = false;
    for (std::string line; std::getline(in, line);) {
        std::string_view text = host::trimmed(line);
        if (text.starts_with("[")) {
            inEntry = text == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || !text.starts_with(key)) continue;
        text = host::trimmed(text.substr(key.size()));
        if (!text.starts_with("=")) continue;  // Key[locale] or another key
        return std::string(host::trimmed(text.substr(1)));
    }
    return std::nullopt;
}

std::string autostartFolder() {
    return homeFolder("XDG_CONFIG_HOME", ".config", "the log-on entry") + "/autostart";
}

std::string userApplicationsFolder() {
    return homeFolder("XDG_DATA_HOME", ".local/share", "menu entries") + "/applications";
}

std::string prefixLine(const std::string& prefix) {
    return "X-Harnolt-Prefix=" + entryString(host::folderSpelling(prefix));
}

std::vector<std::string> entriesForPrefix(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".desktop" || !entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        const std::string content = text.str();
        bool ours = false;
        if (auto tag = desktopEntryKey(content, "X-Harnolt-Prefix")) {
            ours = host::folderSpelling(entryStringValue(*tag)) == host::folderSpelling(prefix);
        } else {
            ours = content.find("harnolt-prefix\" --prefix " + desktopQuoted(prefix) + " ") != std::string::npos;
        }
        if (ours) found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace prefix_tool
