#include "desktop_key_binding.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "host/portal/hot_key_service_name.h"
#include "program_output.h"

namespace prefix_tool {
namespace {

constexpr const char* kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kCustomBinding = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kListKey = "custom-keybindings";
constexpr const char* kBindingsFolder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";
constexpr const char* kTrigger = "<Control>F12";
// Where GNOME keeps its built-in shortcuts: the settings daemon's keys, the window manager's,
// mutter's (on Wayland too) and the shell's own.
constexpr const char* kShortcutSchemas[] = {kMediaKeys, "org.gnome.desktop.wm.keybindings", "org.gnome.mutter.keybindings",
                                            "org.gnome.mutter.wayland.keybindings", "org.gnome.shell.keybindings"};

// gsettings with these arguments, its output without the final line ends.
ProgramOutput gsettings(std::vector<std::string> args) {
    args.insert(args.begin(), "gsettings");
    ProgramOutput ran = outputOf(args);
    while (!ran.out.empty() && ran.out.back() == '\n') ran.out.pop_back();
    while (!ran.err.empty() && ran.err.back() == '\n') ran.err.pop_back();
    return ran;
}

// A text as a GVariant string literal.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // Turns it's into 'it\'s'.
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out + "'";
}

// The user's list of custom bindings; nothing when the desktop has no such schema (or no
// gsettings), or the list cannot be read.
struct BindingList {
    // False means there is nothing to do here, and callers report success. True without paths is a
    // failure, and error says why.
    bool schema = false;
    std::optional<std::vector<std::string>> paths;
    std::string error;
};

BindingList readBindingList() {
    BindingList list;
    const ProgramOutput ran = gsettings({"get", kMediaKeys, kListKey});
    // gsettings could not be started, so schema stays false.
    if (!ran.started) return list;
    if (ran.status != 0) {
        // "No such schema", or none at all: a desktop without GNOME's settings daemon. Anything
        // else is a fault.
        list.schema = ran.err.find("No such schema") == std::string::npos &&
                      ran.err.find("No schemas installed") == std::string::npos;
        list.error = ran.err;
        return list;
    }
    list.schema = true;
    list.paths = parseStringArray(ran.out);
    // Keeps the raw text, so the user can see what was not understood.
    if (!list.paths) list.error = "gsettings printed an unreadable list: " + ran.out;
    return list;
}

// The accelerators of a gsettings value: a string array, or one string.
std::vector<std::string> acceleratorsOf(const std::string& value) {
    if (!value.empty() && (value[0] == '\'' || value[0] == '"'))
        return parseStringArray("[" + value + "]").value_or(std::vector<std::string>{});
    return parseStringArray(value).value_or(std::vector<std::string>{});
}

// Built-in shortcuts: each schema's keys as `gsettings list-recursively` prints them.
std::optional<KeyHolder> builtInHolder() {
    for (const char* schema : kShortcutSchemas) {
        const ProgramOutput ran = gsettings({"list-recursively", schema});
        if (ran.status != 0) continue;  // not installed here
        std::size_t at = 0;
        while (at < ran.out.size()) {
            const std::size_t end = std::min(ran.out.find('\n', at), ran.out.size());
            const std::string line = ran.out.substr(at, end - at);
            at = end + 1;
            // "SCHEMA KEY VALUE"
            const std::size_t first = line.find(' ');
            const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
            if (second == std::string::npos) continue;
            const std::string key = line.substr(first + 1, second - first - 1);
            if (key == kListKey) continue;
            for (const std::string& accelerator : acceleratorsOf(line.substr(second + 1)))
                if (isCtrlF12(accelerator)) return KeyHolder{false, key, "", line.substr(0, first)};
        }
    }
    return std::nullopt;
}

std::string unquoted(const std::string& value) {
    const auto items = parseStringArray("[" + value + "]");
    return items && items->size() == 1 ? items->front() : value;
}

// What install says when another shortcut holds the key.
void sayKeyHeld(const KeyHolder& holder, std::ostream& err) {
    err << "harnolt-prefix: Ctrl+F12 is already ";
    if (holder.custom) {
        err << "the key of your GNOME custom shortcut \"" << holder.name << "\" (it runs: " << holder.command
            << "), so no shortcut for Harnolt was added and Ctrl+F12 goes on running yours. For Ctrl+F12 to start "
               "the browser, give your shortcut another key or remove it (Settings, Keyboard, View and Customize "
               "Shortcuts, Custom Shortcuts), then run harnolt-prefix install again.\n";
    } else {
        err << "GNOME's shortcut " << holder.name << " (" << holder.schema
            << "), so no shortcut for Harnolt was added. For Ctrl+F12 to start the browser, give that shortcut "
               "another key in Settings, Keyboard, View and Customize Shortcuts (or: gsettings set "
            << holder.schema << " " << holder.name << " \"[]\"), then run harnolt-prefix install again.\n";
    }
}

// Writes error only on failure. The value must already be GVariant text, which is why callers pass
// it through quoted or stringArrayText.
bool set(const std::string& schema, const std::string& key, const std::string& value, std::string& error) {
    const ProgramOutput ran = gsettings({"set", schema, key, value});
    if (ran.status == 0) return true;
    error = ran.err.empty() ? "gsettings set " + key + " failed" : ran.err;
    return false;
}

}  // namespace

bool isCtrlF12(const std::string& accelerator) {
    bool control = false;
    std::size_t at = 0;
    while (at < accelerator.size() && accelerator[at] == '<') {
        const std::size_t close = accelerator.find('>', at);
        if (close == std::string::npos) return false;
        std::string modifier = accelerator.substr(at + 1, close - at - 1);
        std::transform(modifier.begin(), modifier.end(), modifier.begin(), [](unsigned char c) { return std::tolower(c); });
        if (modifier == "control" || modifier == "ctrl" || modifier == "ctl" || modifier == "primary")
            control = true;
        else
            return false;  // any other modifier: another key
        at = close + 1;
    }
    std::string key = accelerator.substr(at);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return control && key == "f12";
}

std::optional<KeyHolder> ctrlF12Holder(const std::vector<std::string>& customPaths, const std::string& ourPath) {
    // The user's own first: those are theirs to keep.
    // Another prefix's binding is not one: each prefix keeps its own beside the others'.
    const std::string ourKind = std::string(kBindingsFolder) + "harnolt-";
    for (const std::string& path : customPaths) {
        if (path == ourPath || path.rfind(ourKind, 0) == 0) continue;
        const std::string entry = std::string(kCustomBinding) + ":" + path;
        const ProgramOutput binding = gsettings({"get", entry, "binding"});
        if (binding.status != 0 || !isCtrlF12(unquoted(binding.out))) continue;
        return KeyHolder{true, unquoted(gsettings({"get", entry, "name"}).out),
                         unquoted(gsettings({"get", entry, "command"}).out), ""};
    }
    return builtInHolder();
}

// The path depends on the prefix alone, so removing finds what adding wrote, and adding twice
// meets the same entry.
std::string desktopKeyBindingPath(const std::string& prefix) {
    return std::string(kBindingsFolder) + "harnolt-" + host::portal::prefixTag(prefix) + "/";
}

// Reads text such as ['/a/', '/b/'] strictly: whatever does not fit gives nothing, not a partial
// list. A partial list written back would lose the user's other shortcuts.
std::optional<std::vector<std::string>> parseStringArray(const std::string& text) {
    // An empty array is printed with its type in front, as "@as []"; the four characters are
    // skipped.
    std::size_t at = text.rfind("@as ", 0) == 0 ? 4 : 0;
    const auto skipSpaces = [&] {
        while (at < text.size() && text[at] == ' ') ++at;
    };
    skipSpaces();
    if (at >= text.size() || text[at++] != '[') return std::nullopt;
    std::vector<std::string> items;
    skipSpaces();
    // Text after the closing bracket is refused, so the line end that gsettings prints must be
    // gone by now.
    if (at < text.size() && text[at] == ']') return ++at == text.size() ? std::optional(items) : std::nullopt;
    for (;;) {
        skipSpaces();
        if (at >= text.size() || (text[at] != '\'' && text[at] != '"')) return std::nullopt;
        const char quote = text[at++];
        std::string item;
        for (;; ++at) {
            if (at >= text.size()) return std::nullopt;
            if (text[at] == quote) break;
            // Only a backslash or a quote may be escaped. The increment moves to the escaped
            // character, which is then added below.
            if (text[at] == '\\' && (++at >= text.size() || std::string_view("\\'\"").find(text[at]) == std::string_view::npos))
                return std::nullopt;
            item += text[at];
        }
        ++at;
        items.push_back(item);
        skipSpaces();
        if (at >= text.size()) return std::nullopt;
        if (text[at] == ']') return ++at == text.size() ? std::optional(items) : std::nullopt;
        // After a comma the loop demands another string, so ['a',] is refused.
        if (text[at++] != ',') return std::nullopt;
    }
}

std::string stringArrayText(const std::vector<std::string>& items) {
    std::string text = "[";
    // A size above 1 means that something follows the opening bracket, so a comma is due. No items
    // give "[]".
    for (const std::string& item : items) text += (text.size() > 1 ? ", " : "") + quoted(item);
    return text + "]";
}

DesktopKeyBinding addDesktopKeyBinding(const std::string& prefix, const std::string& tool, std::ostream& out,
                                       std::ostream& err) {
    const BindingList list = readBindingList();
    if (!list.schema) return DesktopKeyBinding::NotGnome;  // not GNOME's desktop: its keyboard settings are the user's to use
    const std::string path = desktopKeyBindingPath(prefix);
    if (list.paths) {
        if (const std::optional<KeyHolder> holder = ctrlF12Holder(*list.paths, path)) {
            // Two grabs of one key: the first to grab wins, and the loser stays dead until the
            // settings daemon restarts. An earlier install's binding goes.
            removeDesktopKeyBinding(prefix, out, err);
            sayKeyHeld(*holder, err);
            return DesktopKeyBinding::KeyHeld;
        }
    }
    const std::string entry = std::string(kCustomBinding) + ":" + path;
    const std::string command = host::portal::hotKeyBindCommand(tool, prefix);
    std::string error = list.error;
    // The entry first, then the list: the desktop reads an entry when the list names it.
    bool ok = list.paths && set(entry, "name", quoted("Harnolt (" + prefix + ")"), error) &&
              set(entry, "command", quoted(command), error) && set(entry, "binding", quoted(kTrigger), error);
    if (ok && std::find(list.paths->begin(), list.paths->end(), path) == list.paths->end()) {
        std::vector<std::string> paths = *list.paths;
        paths.push_back(path);
        ok = set(kMediaKeys, kListKey, stringArrayText(paths), error);
    }
    if (!ok) {
        err << "harnolt-prefix: cannot add the desktop's key binding for Ctrl+F12: " << error << '\n';
        return DesktopKeyBinding::Failed;
    }
    out << "Desktop key binding: Ctrl+F12 runs " << command << " (GNOME custom shortcut " << path << ")\n";
    return DesktopKeyBinding::Added;
}

bool removeDesktopKeyBinding(const std::string& prefix, std::ostream& out, std::ostream& err) {
    const BindingList list = readBindingList();
    if (!list.schema) return true;
    const std::string path = desktopKeyBindingPath(prefix);
    std::string error = list.error;
    bool ok = list.paths.has_value();
    bool listed = false;
    if (ok) {
        std::vector<std::string> paths = *list.paths;
        // Erases every copy of the path, should it be listed more than once, and tells whether
        // there was one.
        listed = std::erase(paths, path) > 0;
        // The list is written only if it changed.
        if (listed) ok = set(kMediaKeys, kListKey, stringArrayText(paths), error);
    }
    // The entry's own keys go too, listed or not (a list edited by hand may have lost it).
    const ProgramOutput reset = gsettings({"reset-recursively", std::string(kCustomBinding) + ":" + path});
    // The reset runs even if the list step failed, but then the earlier error is the one reported.
    if (ok && reset.status != 0) {
        ok = false;
        error = reset.err;
    }
    if (!ok) {
        err << "harnolt-prefix: cannot remove the desktop's key binding " << path << ": " << error << '\n';
        return false;
    }
    // With nothing listed, the call still succeeds but prints nothing.
    if (listed) out << "Removed the desktop's key binding " << path << '\n';
    return true;
}

}  // namespace prefix_tool
