/*
 * Detects Wayland from two environment values: a non-empty display name decides alone, otherwise
 * the session type must match exactly, case included.
 */
#include "host/portal/session_type.h"

#include <cstdlib>
#include <cstring>

namespace host::portal {

bool isWaylandSession(const char* waylandDisplay, const char* sessionType) {
    if (waylandDisplay && *waylandDisplay) return true;
    return sessionType && std::strcmp(sessionType, "wayland") == 0;
}

bool isWaylandSession() { return isWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE")); }

}  // namespace host::portal
