// The desktop's own key binding for a prefix's hot key, where the desktop lets no program take
// one for itself (GNOME on Wayland, with no portal for global shortcuts): a GNOME custom
// shortcut, Ctrl+F12 running `harnolt-prefix --prefix P hotkey`, which hands the press to the
// prefix's running launcher (host/portal/hot_key_service.h).
//
// It is written with the desktop's own gsettings tool (run with its arguments, no shell): an entry
// of the relocatable schema org.gnome.settings-daemon.plugins.media-keys.custom-keybinding at a
// path named after the prefix, listed in media-keys' custom-keybindings beside the user's own
// entries, which stay as they are.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace prefix_tool {

// The binding's path for this prefix: ".../custom-keybindings/harnolt-p0123456789abcdef/".
std::string desktopKeyBindingPath(const std::string& prefix);

// What holds Ctrl+F12 among GNOME's shortcuts: a custom shortcut (the user's own: its name and
// command), or a built-in one (its schema and key, in media-keys, the window manager's, mutter's
// or the shell's, those installed).
struct KeyHolder {
    bool custom = false;
    std::string name;     // custom: the shortcut's name; built-in: its key ("toggle-fullscreen")
    std::string command;  // custom: what it runs
    std::string schema;   // built-in
};
// What holds Ctrl+F12 besides the bindings install adds (this prefix's at ourPath, other prefixes');
// nothing when none does.
std::optional<KeyHolder> ctrlF12Holder(const std::vector<std::string>& customPaths, const std::string& ourPath);
// Whether a GTK accelerator ("<Control>F12", "<Primary>f12", "<Ctrl><Shift>F12") is Ctrl+F12 alone.
bool isCtrlF12(const std::string& accelerator);

enum class DesktopKeyBinding {
    Added,      // added or brought up to date
    NotGnome,   // no GNOME schema: nothing to do
    KeyHeld,    // another shortcut holds Ctrl+F12: none added (and said why on err)
    Failed,     // the schema is there, but the binding could not be written (why on err)
};
// Adds the binding for this prefix, or brings it up to date (never a second one), when the
// desktop has GNOME's schema and no other shortcut holds Ctrl+F12; tool is the harnolt-prefix
// the binding runs. Says on out what it did. A key another shortcut holds is never taken: the
// prefix's binding goes (one from an earlier install) and err says what holds it and what to do.
DesktopKeyBinding addDesktopKeyBinding(const std::string& prefix, const std::string& tool, std::ostream& out,
                                       std::ostream& err);

// Removes the binding install added for this prefix, if there is one; says on out what it
// removed and on err what it could not. Returns false when one was found but could not be removed.
bool removeDesktopKeyBinding(const std::string& prefix, std::ostream& out, std::ostream& err);

// A GVariant string array as gsettings prints one ("@as []", "['/a/', \"/b'/\"]"), and back;
// nothing when the text is not one, or holds an escape other than of a quote or backslash (such
// an entry is never written back changed).
std::optional<std::vector<std::string>> parseStringArray(const std::string& text);
std::string stringArrayText(const std::vector<std::string>& items);

}  // namespace prefix_tool
