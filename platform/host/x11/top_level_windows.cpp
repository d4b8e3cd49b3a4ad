// The program's top-level windows as X windows: created unmapped, mapped while visible, with
// the properties window managers, taskbars and other programs read (ICCCM, EWMH, Motif hints).
#include <unistd.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <climits>

#include "host/x11/connection.h"
#include "host/x11/pixels.h"
#include "host/x11/text_encoding.h"
#include "host/x11/x11_display.h"

namespace host::x11 {
namespace {

constexpr uint32_t kWindowEvents =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
    XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
    XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;

// Menus and tooltips are placed by the program and never managed.
bool overrideRedirect(WindowRole role) { return role == WindowRole::PopupMenu || role == WindowRole::Tooltip; }

uint16_t extent(int size) { return static_cast<uint16_t>(std::clamp(size, 1, 32767)); }

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

std::vector<uint32_t> netWmIcon(const std::vector<Image>& icons) {
    std::vector<uint32_t> out;  // EWMH: width, height, then ARGB rows, for every size
    for (const Image& image : icons) {
        if (image.pixels.empty()) continue;
        out.push_back(uint32_t(image.width));
        out.push_back(uint32_t(image.height));
        out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    }
    return out;
}

}  // namespace

void X11Display::windowCreated(WindowId id, const WindowInfo& info) {
    connection();
    TopLevel& window = windows_[id];
    window.info = info;
    if (!usable()) return;
    createXWindow(window);
    writeProperties(window, nullptr);
    showOrHide(window, nullptr);
}

void X11Display::createXWindow(TopLevel& window) {
    xcb_connection_t* c = connection_->get();
    const Rect& r = window.info.rect;
    window.xid = xcb_generate_id(c);
    // No background: every pixel comes from the frame, so an expose does not flash.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, uint32_t(overrideRedirect(window.info.role)), kWindowEvents};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window.xid, connection_->root(), int16_t(r.left),
                      int16_t(r.top), extent(r.width()), extent(r.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);

    const Atoms& atoms = connection_->atoms();
    const WindowInfo& info = window.info;
    const std::string wmClass = programName_ + '\0' + info.className + '\0';
    connection_->setString(window.xid, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
    connection_->setCardinals(window.xid, atoms._NET_WM_PID, XCB_ATOM_CARDINAL, {uint32_t(getpid())});
    connection_->setString(window.xid, atoms.WM_CLIENT_MACHINE, XCB_ATOM_STRING, hostName());
    connection_->setCardinals(window.xid, atoms.WM_PROTOCOLS, XCB_ATOM_ATOM, {atoms.WM_DELETE_WINDOW});
    // Motif hints: flags = decorations, decorations = none. Our frame is the only frame.
    connection_->setCardinals(window.xid, atoms._MOTIF_WM_HINTS, atoms._MOTIF_WM_HINTS, {2, 0, 0, 0, 0});
    const xcb_atom_t type = info.role == WindowRole::Dialog      ? atoms._NET_WM_WINDOW_TYPE_DIALOG
                            : info.role == WindowRole::PopupMenu ? atoms._NET_WM_WINDOW_TYPE_POPUP_MENU
                            : info.role == WindowRole::Tooltip   ? atoms._NET_WM_WINDOW_TYPE_TOOLTIP
                                                                 : atoms._NET_WM_WINDOW_TYPE_NORMAL;
    connection_->setCardinals(window.xid, atoms._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, {type});
    xcb_icccm_wm_hints_t hints{};
    xcb_icccm_wm_hints_set_input(&hints, !overrideRedirect(info.role));
    xcb_icccm_wm_hints_set_normal(&hints);
    xcb_icccm_set_wm_hints(c, window.xid, &hints);
}

// Writes what changed since before (everything when before is null).
void X11Display::writeProperties(TopLevel& window, const WindowInfo* before) {
    xcb_connection_t* c = connection_->get();
    const Atoms& atoms = connection_->atoms();
    const WindowInfo& info = window.info;
    if (!before || before->title != info.title) {
        const WmName name = wmName(info.title);
        connection_->setString(window.xid, XCB_ATOM_WM_NAME, name.compoundText ? atoms.COMPOUND_TEXT : xcb_atom_t(XCB_ATOM_STRING),
                               name.bytes);
        connection_->setString(window.xid, atoms._NET_WM_NAME, atoms.UTF8_STRING, netWmName(info.title));
    }
    if (!before || before->owner != info.owner) {
        const TopLevel* owner = find(info.owner);
        if (owner) xcb_icccm_set_wm_transient_for(c, window.xid, owner->xid);
        else xcb_delete_property(c, window.xid, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    if (!before || before->rect != info.rect) {
        // Asked-for place and size, so a window manager keeps them (ICCCM USPosition/USSize).
        xcb_size_hints_t hints{};
        xcb_icccm_size_hints_set_position(&hints, 1, info.rect.left, info.rect.top);
        xcb_icccm_size_hints_set_size(&hints, 1, info.rect.width(), info.rect.height());
        xcb_icccm_set_wm_normal_hints(c, window.xid, &hints);
    }
    if (!before || before->icons.size() != info.icons.size() ||
        !std::equal(info.icons.begin(), info.icons.end(), before->icons.begin(),
                    [](const Image& a, const Image& b) { return a.pixels == b.pixels; }))
        connection_->setCardinals(window.xid, atoms._NET_WM_ICON, XCB_ATOM_CARDINAL, netWmIcon(info.icons));
    if (!before || before->taskbarButton != info.taskbarButton || before->topmost != info.topmost)
        writeNetWmState(window);
}

// EWMH: a window manager owns _NET_WM_STATE of a mapped window, so it is asked by message then.
void X11Display::writeNetWmState(TopLevel& window) {
    const Atoms& atoms = connection_->atoms();
    const bool skipTaskbar = !window.info.taskbarButton;
    const bool above = window.info.topmost;
    if (!window.viewable) {
        std::vector<uint32_t> state;
        if (skipTaskbar) state.push_back(atoms._NET_WM_STATE_SKIP_TASKBAR);
        if (above) state.push_back(atoms._NET_WM_STATE_ABOVE);
        connection_->setCardinals(window.xid, atoms._NET_WM_STATE, XCB_ATOM_ATOM, state);
        return;
    }
    constexpr uint32_t kRemove = 0, kAdd = 1, kFromApplication = 1;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    const uint32_t taskbar[5] = {skipTaskbar ? kAdd : kRemove, atoms._NET_WM_STATE_SKIP_TASKBAR, 0, kFromApplication, 0};
    const uint32_t topmost[5] = {above ? kAdd : kRemove, atoms._NET_WM_STATE_ABOVE, 0, kFromApplication, 0};
    connection_->sendClientMessage(connection_->root(), window.xid, atoms._NET_WM_STATE, taskbar, mask);
    connection_->sendClientMessage(connection_->root(), window.xid, atoms._NET_WM_STATE, topmost, mask);
}

void X11Display::windowChanged(WindowId id, const WindowInfo& info) {
    TopLevel* window = find(id);
    if (!window) return windowCreated(id, info);
    const WindowInfo before = window->info;
    window->info = info;
    if (!usable()) return;
    if (before.role != info.role && !window->viewable) {
        const uint32_t redirect = overrideRedirect(info.role);
        xcb_change_window_attributes(connection_->get(), window->xid, XCB_CW_OVERRIDE_REDIRECT, &redirect);
    }
    writeProperties(*window, &before);
    if (before.rect != info.rect) place(*window, info.rect);
    showOrHide(*window, &before);
}

void X11Display::place(TopLevel& window, Rect rect) {
    const uint32_t values[] = {uint32_t(rect.left), uint32_t(rect.top), extent(rect.width()), extent(rect.height())};
    xcb_configure_window(connection_->get(), window.xid,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
}

// Mapped while visible and not minimised. Minimising asks a window manager to iconify
// (ICCCM WM_CHANGE_STATE); with none the window is simply unmapped.
void X11Display::showOrHide(TopLevel& window, const WindowInfo* before) {
    xcb_connection_t* c = connection_->get();
    const WindowInfo& info = window.info;
    const bool wasShown = before && before->visible && !before->minimized;
    const bool shown = info.visible && !info.minimized;
    if (info.visible && info.minimized && (!before || !before->minimized) && windowManagerRuns()) {
        if (!window.viewable) {
            xcb_icccm_wm_hints_t hints{};
            xcb_icccm_wm_hints_set_input(&hints, !overrideRedirect(info.role));
            xcb_icccm_wm_hints_set_iconic(&hints);
            xcb_icccm_set_wm_hints(c, window.xid, &hints);
            xcb_map_window(c, window.xid);
        } else {
            constexpr uint32_t kIconicState = 3;
            const uint32_t data[5] = {kIconicState, 0, 0, 0, 0};
            connection_->sendClientMessage(connection_->root(), window.xid, connection_->atoms().WM_CHANGE_STATE,
                                           data, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        }
        window.iconic = true;
        return;
    }
    if (shown == wasShown && !(shown && window.iconic)) return;
    if (shown) {
        xcb_map_window(c, window.xid);
        window.iconic = false;
        // Windows activates a window it shows (a dialog, a message box, a form): it takes the
        // focus once mapped. Menus and tooltips never do.
        if (!overrideRedirect(info.role)) window.focusWanted = true;
    } else {
        xcb_unmap_window(c, window.xid);
        window.focusWanted = false;
        if (windowManagerRuns() && window.viewable) {
            // ICCCM: a synthetic UnmapNotify tells a window manager the window is withdrawn.
            xcb_unmap_notify_event_t withdrawn{};
            withdrawn.response_type = XCB_UNMAP_NOTIFY;
            withdrawn.event = connection_->root();
            withdrawn.window = window.xid;
            xcb_send_event(c, 0, connection_->root(),
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&withdrawn));
        }
    }
}

void X11Display::windowDestroyed(WindowId id) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    if (usable()) xcb_destroy_window(connection_->get(), it->second.xid);
    windows_.erase(it);
}

// Only the rows that differ from the frame on the server are sent.
void X11Display::present(WindowId id, const Frame& frame) {
    TopLevel* window = find(id);
    if (!window) return;
    const Image& next = frame.image;
    Image& shown = window->frame;
    const bool sameSize = shown.width == next.width && shown.height == next.height;
    int first = 0;
    int last = next.height;
    if (sameSize) {
        const auto row = [&](int y) {
            const auto begin = std::size_t(y) * std::size_t(next.width);
            return std::equal(next.pixels.begin() + long(begin), next.pixels.begin() + long(begin + std::size_t(next.width)),
                              shown.pixels.begin() + long(begin));
        };
        while (first < last && row(first)) ++first;
        while (last > first && row(last - 1)) --last;
        if (first == last) return;
    }
    shown = next;
    if (!usable() || !window->viewable) return;
    pixels_->put(window->xid, shown, Rect{0, first, shown.width, last});
    // Sent now: a frame may come from the middle of a program's work, long before its next wait.
    xcb_flush(connection_->get());
}

void X11Display::repaint(TopLevel& window, Rect area) {
    if (!window.frame.pixels.empty()) pixels_->put(window.xid, window.frame, area);
}

// EWMH: a window manager names its check window on the root, and the window names itself.
bool X11Display::windowManagerRuns() {
    const Atoms& atoms = connection_->atoms();
    const std::vector<uint32_t> check = connection_->cardinalProperty(connection_->root(), atoms._NET_SUPPORTING_WM_CHECK);
    if (check.empty()) return false;
    const std::vector<uint32_t> self = connection_->cardinalProperty(check[0], atoms._NET_SUPPORTING_WM_CHECK);
    return !self.empty() && self[0] == check[0];
}

// EWMH: the hints a window manager acts on are listed on the root.
bool X11Display::windowManagerSupports(xcb_atom_t hint) {
    if (!windowManagerRuns()) return false;
    const std::vector<uint32_t> supported = connection_->cardinalProperty(connection_->root(), connection_->atoms()._NET_SUPPORTED);
    return std::find(supported.begin(), supported.end(), hint) != supported.end();
}

}  // namespace host::x11
