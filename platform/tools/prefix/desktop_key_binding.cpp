#include "desktop_key_binding.h"

namespace prefix_tool {

// install adds no desktop key binding yet, so there is none to remove.
bool removeDesktopKeyBinding(const std::string&, std::ostream&, std::ostream&) {
    return true;
}

}  // namespace prefix_tool
