// The atoms this display uses, interned together in one round trip when the connection opens.
#pragma once

#include <xcb/xcb.h>

namespace host::x11 {

// The one list from which both the fields and the intern requests are made. An entry is at once
// the field's identifier and, spelled exactly so, the name sent to the server, so a new atom needs
// only a new entry here.
#define HARNOLT_X11_ATOMS(X)                                                                    \
    X(UTF8_STRING) X(WM_PROTOCOLS) X(WM_DELETE_WINDOW) X(WM_STATE) X(WM_CHANGE_STATE)           \
    X(COMPOUND_TEXT) X(WM_CLIENT_MACHINE) X(_NET_WM_NAME) X(_NET_WM_PID) X(_NET_WM_ICON)        \
    X(_NET_WM_WINDOW_TYPE) X(_NET_WM_WINDOW_TYPE_NORMAL) X(_NET_WM_WINDOW_TYPE_DIALOG)          \
    X(_NET_WM_WINDOW_TYPE_POPUP_MENU) X(_NET_WM_WINDOW_TYPE_TOOLTIP) X(_NET_WM_STATE)           \
    X(_NET_WM_STATE_HIDDEN) X(_NET_WM_STATE_ABOVE) X(_NET_WM_STATE_SKIP_TASKBAR)                \
    X(_NET_ACTIVE_WINDOW) X(_NET_SUPPORTING_WM_CHECK) X(_NET_SUPPORTED) X(_NET_WM_MOVERESIZE) X(_MOTIF_WM_HINTS) X(MANAGER)            \
    X(_NET_SYSTEM_TRAY_OPCODE) X(_NET_SYSTEM_TRAY_VISUAL) X(_XEMBED) X(_XEMBED_INFO)

// The tray selection stands outside the list because its name ends in the screen number, known
// only at run time: screen 0 gives _NET_SYSTEM_TRAY_S0.
struct Atoms {
#define HARNOLT_X11_ATOM_FIELD(name) xcb_atom_t name = XCB_ATOM_NONE;
    HARNOLT_X11_ATOMS(HARNOLT_X11_ATOM_FIELD)
#undef HARNOLT_X11_ATOM_FIELD
    xcb_atom_t trayManagerSelection = XCB_ATOM_NONE;  // _NET_SYSTEM_TRAY_S<screen>

    // Blocks until the replies are in. Atom values belong to one server, so they hold for this
    // connection alone.
    void intern(xcb_connection_t* connection, int screenNumber);
};

}  // namespace host::x11
