// Whether the program runs in a Wayland session. There an X key grab (through Xwayland) hears a
// key only while an X window has the focus, so hot keys go to the desktop's portal instead.
#pragma once

namespace host::portal {

// From WAYLAND_DISPLAY and XDG_SESSION_TYPE (either may be null): a Wayland display to talk to,
// or a session that says it is Wayland's.
bool isWaylandSession(const char* waylandDisplay, const char* sessionType);
// The same, from this process's environment.
bool isWaylandSession();

}  // namespace host::portal
