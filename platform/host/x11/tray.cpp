#include "host/x11/tray.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>

#include "host/x11/connection.h"
#include "host/x11/pixels.h"

namespace host::x11 {
namespace {

// The size asked of the tray before it gives one: without a minimum size some trays make the
// icon one pixel wide.
constexpr int kRequestedSize = 24;
constexpr uint32_t kXembedMapped = 1;        // XEmbed: _XEMBED_INFO flags
constexpr uint32_t kSystemTrayRequestDock = 0;

// The image scaled (nearest pixel) into a square of side size, centred in width × height.
Image fitted(const Image& image, int width, int height) {
    Image out{width, height, std::vector<uint32_t>(std::size_t(width) * std::size_t(height), 0)};
    const int side = std::min(width, height);
    const int left = (width - side) / 2;
    const int top = (height - side) / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            out.pixels[std::size_t(top + y) * std::size_t(width) + std::size_t(left + x)] =
                image.pixels[std::size_t(y * image.height / side) * std::size_t(image.width) +
                             std::size_t(x * image.width / side)];
    return out;
}

}  // namespace

Tray::Icon* Tray::mutableFind(WindowId owner, unsigned id) {
    auto it = std::find_if(icons_.begin(), icons_.end(),
                           [&](const Icon& i) { return i.owner == owner && i.id == id; });
    return it == icons_.end() ? nullptr : &*it;
}

const Tray::Icon* Tray::find(WindowId owner, unsigned id) const {
    return const_cast<Tray*>(this)->mutableFind(owner, id);
}

const Tray::Icon* Tray::byWindow(xcb_window_t window) const {
    auto it = std::find_if(icons_.begin(), icons_.end(), [&](const Icon& i) { return i.window == window; });
    return it == icons_.end() ? nullptr : &*it;
}

xcb_window_t Tray::manager() const {
    xcb_connection_t* c = connection_.get();
    Owned<xcb_get_selection_owner_reply_t> reply{xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, connection_.atoms().trayManagerSelection), nullptr)};
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

bool Tray::add(WindowId owner, unsigned id, const TrayIcon& icon) {
    if (mutableFind(owner, id)) {
        modify(owner, id, icon);
    } else {
        icons_.push_back(Icon{owner, id, icon});
    }
    Icon& kept = *mutableFind(owner, id);
    if (kept.docked) return true;
    const xcb_window_t tray = manager();
    if (tray == XCB_WINDOW_NONE) return false;
    if (kept.askedOf != tray) dock(kept, tray);  // not twice of a tray that may be embedding it now
    return true;
}

bool Tray::modify(WindowId owner, unsigned id, const TrayIcon& icon) {
    Icon* kept = mutableFind(owner, id);
    if (!kept) return false;
    kept->icon = icon;
    if (kept->window) connection_.setString(kept->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, icon.tip);
    if (kept->docked) paint(*kept);
    return true;
}

bool Tray::remove(WindowId owner, unsigned id) {
    Icon* kept = mutableFind(owner, id);
    if (!kept) return false;
    destroy(*kept);
    icons_.erase(icons_.begin() + (kept - icons_.data()));
    return true;
}

xcb_visualid_t Tray::argbVisualOf(xcb_window_t tray) const {
    const std::vector<uint32_t> named = connection_.cardinalProperty(tray, connection_.atoms()._NET_SYSTEM_TRAY_VISUAL);
    if (named.empty() || named[0] == connection_.screen().root_visual) return 0;
    for (auto depths = xcb_screen_allowed_depths_iterator(&connection_.screen()); depths.rem; xcb_depth_next(&depths)) {
        if (depths.data->depth != 32) continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == named[0]) return named[0];
    }
    return 0;
}

void Tray::create(Icon& icon, xcb_visualid_t visual) {
    xcb_connection_t* c = connection_.get();
    icon.window = xcb_generate_id(c);
    icon.width = icon.height = kRequestedSize;
    icon.visual = visual;
    constexpr uint32_t kEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                 XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                 XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                 XCB_EVENT_MASK_LEAVE_WINDOW;  // the icon's tip shows until the pointer leaves
    if (visual) {
        // The tray composites our alpha: a transparent background, our own colormap.
        icon.colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, icon.colormap, connection_.root(), visual);
        const uint32_t values[] = {0, 0, kEvents, icon.colormap};
        xcb_create_window(c, 32, icon.window, connection_.root(), 0, 0, kRequestedSize, kRequestedSize, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    } else {
        const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, kEvents};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, icon.window, connection_.root(), 0, 0, kRequestedSize,
                          kRequestedSize, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    }
    xcb_size_hints_t hints{};
    xcb_icccm_size_hints_set_min_size(&hints, kRequestedSize, kRequestedSize);
    xcb_icccm_size_hints_set_base_size(&hints, kRequestedSize, kRequestedSize);
    xcb_icccm_set_wm_normal_hints(c, icon.window, &hints);
    connection_.setString(icon.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, icon.icon.tip);
    connection_.setCardinals(icon.window, connection_.atoms()._XEMBED_INFO, connection_.atoms()._XEMBED_INFO,
                             {0, kXembedMapped});
}

void Tray::destroy(Icon& icon) {
    if (icon.window) xcb_destroy_window(connection_.get(), icon.window);
    if (icon.colormap) xcb_free_colormap(connection_.get(), icon.colormap);
    icon.window = 0;
    icon.colormap = 0;
}

void Tray::dock(Icon& icon, xcb_window_t tray) {
    const xcb_visualid_t visual = argbVisualOf(tray);
    if (icon.window && icon.visual != visual) destroy(icon);  // a new tray with other pixels
    if (!icon.window) create(icon, visual);
    // Its DestroyNotify tells us when the tray dies (our event mask, not the tray's).
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    icon.askedAt = xcb_change_window_attributes(connection_.get(), tray, XCB_CW_EVENT_MASK, &structure).sequence;
    const uint32_t request[5] = {XCB_CURRENT_TIME, kSystemTrayRequestDock, icon.window, 0, 0};
    connection_.sendClientMessage(tray, tray, connection_.atoms()._NET_SYSTEM_TRAY_OPCODE, request,
                                  XCB_EVENT_MASK_NO_EVENT);
    xcb_flush(connection_.get());
    icon.askedOf = tray;
}

// A tray that is embedding an icon is not asked twice: some embed it twice.
void Tray::trayAppeared() {
    const xcb_window_t tray = manager();
    if (tray == XCB_WINDOW_NONE) return;
    for (Icon& icon : icons_)
        if (!icon.docked && icon.askedOf != tray) dock(icon, tray);
}

// The tray an icon was asked of is gone before embedding it: the next tray that announces
// itself is asked, even one that comes back with the same window id. A DestroyNotify made
// before we asked (its sequence number is older) was that of an earlier window of that id.
void Tray::destroyed(const xcb_destroy_notify_event_t& event) {
    for (Icon& icon : icons_) {
        const bool afterAsking = uint16_t(event.sequence - uint16_t(icon.askedAt)) < 0x8000;
        if (icon.askedOf == event.window && afterAsking) icon.askedOf = 0;
    }
}

void Tray::configured(const xcb_configure_notify_event_t& event) {
    for (Icon& icon : icons_) {
        if (icon.window != event.window) continue;
        icon.width = event.width;
        icon.height = event.height;
    }
}

void Tray::reparented(const xcb_reparent_notify_event_t& event) {
    if (event.response_type & 0x80) return;  // where a window is, only the server tells
    for (Icon& icon : icons_) {
        if (icon.window != event.window) continue;
        if (event.parent != connection_.root()) {
            icon.docked = true;  // embedded by the tray it was asked of
            icon.askedOf = 0;
        } else if (icon.docked) {
            // The tray went away and gave the icon back to the root (its save-set may even have
            // mapped it there): hide it until the next tray takes it.
            xcb_unmap_window(connection_.get(), icon.window);
            icon.docked = false;
        }
    }
}

void Tray::exposed(xcb_window_t window) {
    if (const Icon* icon = byWindow(window)) paint(*icon);
}

void Tray::paint(const Icon& icon) {
    const Image* best = bestImage(icon.icon.images, std::min(icon.width, icon.height));
    xcb_clear_area(connection_.get(), 0, icon.window, 0, 0, 0, 0);
    if (!best || icon.width <= 0 || icon.height <= 0) return;
    if (icon.visual) {
        pixels_.putArgb(icon.window, fitted(*best, icon.width, icon.height));
        return;
    }
    // The tray's own background shows through the icon's transparent parts.
    const Rect whole{0, 0, icon.width, icon.height};
    Image shown = pixels_.get(icon.window, whole);
    if (shown.pixels.empty()) return;
    blendOver(shown, fitted(*best, icon.width, icon.height));
    pixels_.put(icon.window, shown, whole);
}

}  // namespace host::x11
