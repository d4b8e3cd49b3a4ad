// The desktop's own key binding that starts a prefix's launcher, where install added one (a
// desktop that lets no program grab the hot key, such as GNOME on Wayland).
#pragma once

#include <ostream>
#include <string>

namespace prefix_tool {

// Removes the binding install added for this prefix, if there is one; says on out what it
// removed and on err what it could not. Returns false when one was found but could not be removed.
bool removeDesktopKeyBinding(const std::string& prefix, std::ostream& out, std::ostream& err);

}  // namespace prefix_tool
