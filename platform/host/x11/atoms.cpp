/*
 * Fills the atom fields by sending one request for each name first and only then collecting the
 * replies, so the wait is about one round trip instead of one per atom.
 */
#include "host/x11/atoms.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace host::x11 {

void Atoms::intern(xcb_connection_t* connection, int screenNumber) {
    const std::string traySelection = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
    std::vector<std::pair<xcb_atom_t*, xcb_intern_atom_cookie_t>> pending;
    auto ask = [&](xcb_atom_t* field, const std::string& name) {
        // The 0 (only_if_exists) makes the server create an atom that nobody has interned yet.
        pending.emplace_back(field, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()),
                                                    name.c_str()));
    };
#define HARNOLT_X11_ATOM_ASK(name) ask(&name, #name);
    HARNOLT_X11_ATOMS(HARNOLT_X11_ATOM_ASK)
#undef HARNOLT_X11_ATOM_ASK
    ask(&trayManagerSelection, traySelection);
    for (auto& [field, cookie] : pending) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        // Without a reply the field keeps its earlier value, XCB_ATOM_NONE at first.
        if (reply) *field = reply->atom;
        std::free(reply);
    }
}

}  // namespace host::x11
