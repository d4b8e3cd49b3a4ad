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

// Adds the binding for this prefix, or brings it up to date (never a second one), when the
// desktop has GNOME's schema; tool is the harnolt-prefix the binding runs. Says on out what it
// did; false (and why on err) when the schema is there but the binding could not be written.
bool addDesktopKeyBinding(const std::string& prefix, const std::string& tool, std::ostream& out, std::ostream& err);

// Removes the binding install added for this prefix, if there is one; says on out what it
// removed and on err what it could not. Returns false when one was found but could not be removed.
bool removeDesktopKeyBinding(const std::string& prefix, std::ostream& out, std::ostream& err);

// A GVariant string array as gsettings prints one ("@as []", "['/a/', \"/b'/\"]"), and back;
// nothing when the text is not one, or holds an escape other than of a quote or backslash (such
// an entry is never written back changed).
std::optional<std::vector<std::string>> parseStringArray(const std::string& text);
std::string stringArrayText(const std::vector<std::string>& items);

}  // namespace prefix_tool
