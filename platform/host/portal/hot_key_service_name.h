// Where a prefix's launcher offers its hot key on the session bus (hot_key_service.h), and the
// command a desktop's key binding runs to press it. Both come from the prefix's folder, so the
// launcher and harnolt-prefix find the same name, and two prefixes never share one. No D-Bus
// here: the programs' main names the service with it.
#pragma once

#include <string>

namespace host::portal {

// "p0123456789abcdef": the prefix's folder (made absolute, links resolved) in 16 hex digits, as
// the service's bus name and the desktop binding's path take it.
std::string prefixTag(const std::string& prefix);
// "org.harnolt.HotKey.p0123456789abcdef".
std::string hotKeyServiceName(const std::string& prefix);
// The command a desktop's key binding runs to press the hot key of the prefix's launcher:
// `tool --prefix FOLDER hotkey`, each word quoted as a shell (and GLib's parser) reads it.
std::string hotKeyBindCommand(const std::string& tool, const std::string& prefix);

}  // namespace host::portal
