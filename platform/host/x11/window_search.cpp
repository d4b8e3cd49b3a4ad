// Other programs' top-level windows, found by WM_CLASS's class part and the title, as
// FindWindowA finds windows: without regard to case.
//
// A client's top-level window carries WM_CLASS (ICCCM); a reparenting window manager puts it
// inside a frame that does not. So the search goes down the tree from the root through windows
// without WM_CLASS, one level per round trip, and never into a client's own children.
#include <cstring>

#include "host/text.h"
#include "host/x11/connection.h"
#include "host/x11/text_encoding.h"
#include "host/x11/x11_display.h"

namespace host::x11 {
namespace {

constexpr int kDeepestFrame = 6;

struct Candidate {
    xcb_window_t window;
    xcb_get_property_cookie_t wmClass;
    xcb_get_property_cookie_t wmName;
    xcb_get_property_cookie_t netWmName;
};

// The class part: the second of WM_CLASS's two NUL-terminated strings.
std::optional<std::string> classPart(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8 || reply->value_len == 0) return std::nullopt;
    const char* value = static_cast<const char*>(xcb_get_property_value(reply));
    const std::string both(value, std::size_t(xcb_get_property_value_length(reply)));
    const std::size_t end = both.find('\0');
    if (end == std::string::npos) return std::string();
    const std::string rest = both.substr(end + 1);
    return rest.substr(0, rest.find('\0'));
}

// A name property of any of the types ICCCM and EWMH give it, as UTF-8.
std::optional<std::string> utf8Text(const xcb_get_property_reply_t* reply, const Atoms& atoms) {
    if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE) return std::nullopt;
    const std::string raw(static_cast<const char*>(xcb_get_property_value(reply)),
                          std::size_t(xcb_get_property_value_length(reply)));
    if (reply->type == atoms.UTF8_STRING) return raw;
    if (reply->type == atoms.COMPOUND_TEXT) return utf8FromCompoundText(raw);
    return utf8FromLatin1(raw);
}

}  // namespace

bool X11Display::foreignWindowExists(const std::string& className, const std::string& title) {
    Connection& conn = connection();
    if (!usable()) return false;
    xcb_connection_t* c = conn.get();
    const xcb_atom_t utf8 = conn.atoms().UTF8_STRING;
    const std::string wantedTitle = netWmName(title);
    std::vector<xcb_window_t> level{conn.root()};
    for (int depth = 0; depth < kDeepestFrame && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> trees;
        for (xcb_window_t w : level) trees.push_back(xcb_query_tree(c, w));
        std::vector<Candidate> candidates;
        for (xcb_query_tree_cookie_t cookie : trees) {
            Owned<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, cookie, nullptr)};
            if (!tree) continue;  // gone meanwhile
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                if (findX(children[i])) continue;
                candidates.push_back({children[i],
                                      xcb_get_property(c, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                                      xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                      xcb_get_property(c, 0, children[i], conn.atoms()._NET_WM_NAME, utf8, 0, 1024)});
            }
        }
        std::vector<xcb_window_t> next;
        bool found = false;
        for (const Candidate& candidate : candidates) {
            Owned<xcb_get_property_reply_t> wmClass{xcb_get_property_reply(c, candidate.wmClass, nullptr)};
            Owned<xcb_get_property_reply_t> wmName{xcb_get_property_reply(c, candidate.wmName, nullptr)};
            Owned<xcb_get_property_reply_t> netWmName{xcb_get_property_reply(c, candidate.netWmName, nullptr)};
            const std::optional<std::string> windowClass = classPart(wmClass.get());
            if (!windowClass) {
                next.push_back(candidate.window);
                continue;
            }
            if (!equalIgnoringCase(*windowClass, className)) continue;
            const auto titleIs = [&](const std::optional<std::string>& text) {
                return text && equalIgnoringCase(*text, wantedTitle);
            };
            found = found || titleIs(utf8Text(wmName.get(), conn.atoms())) ||
                    titleIs(utf8Text(netWmName.get(), conn.atoms()));
        }
        if (found) return true;
        level = std::move(next);
    }
    return false;
}

}  // namespace host::x11
