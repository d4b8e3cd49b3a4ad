// Composing a top-level window's pixels and showing them on the display.
//
// The client area's pixels persist between compositions, so only windows that were invalidated
// paint again; a window that paints covers its children, which then paint too. When the tree's
// shape changes (a window shown, hidden or moved) everything paints. The non-client frame is
// drawn fresh each time around the client pixels.
#include <tuple>
#include <utility>
#include <vector>

#include "win32/device_context.h"
#include "win32/frame.h"
#include "win32/icon_images.h"
#include "win32/paint/classic_look.h"
#include "win32/session.h"
#include "win32/window_calls.h"

namespace win32 {
namespace {

using Shape = std::vector<std::tuple<std::uint32_t, int, int, int, int>>;

// What a top-level window holds of its frame: the client pixels and the tree's shape when it was
// last composed.
struct FrameMemory : WindowPart {
    paint::Canvas client;
    Shape shape;
};

FrameComposition& state() { return session().frames(); }

// Lists the visible windows of a tree, parents first, with their rectangles. A hidden window is
// left out together with its descendants, so showing, hiding, moving or reordering any visible
// part gives a different list.
void shapeOf(HWND handle, Shape& out) {
    Window* w = windowTable().find(handle);
    if (!w || !(w->style & WS_VISIBLE)) return;
    out.emplace_back(handle.value, w->rect.left, w->rect.top, w->rect.right, w->rect.bottom);
    for (auto child : w->children) shapeOf(child, out);
}

void paintTree(HWND handle, bool force) {
    Window* w = windowTable().find(handle);
    if (!w || !(w->style & WS_VISIBLE)) return;
    if (force) setPaintNeeds(*w, true, true);
    bool painted = w->needsPaint;
    if (w->needsErase) {
        HDC dc = getDC(handle);
        bool erased = sendMessage(handle, WM_ERASEBKGND, dc.value) != 0;
        releaseDC(dc);
        if ((w = windowTable().find(handle)) == nullptr) return;
        if (erased) setPaintNeeds(*w, w->needsPaint, false);
    }
    if (painted && w->parent && frameInsets(w->style, w->exStyle).left == paint::metrics::ThinBorder) {
        // A child's plain border, drawn in its parent's coordinates.
        HDC dc = getDC(w->parent);
        if (paint::Canvas* canvas = canvasOf(dc)) canvas->frameRect(w->rect, paint::colours::WindowFrame);
        releaseDC(dc);
    }
    if (w->needsPaint) {
        sendMessage(handle, WM_PAINT);
        if ((w = windowTable().find(handle)) == nullptr) return;
        // A WM_PAINT that did not validate is not sent again and again.
        setPaintNeeds(*w, false, false);
    }
    for (auto child : std::vector<HWND>(w->children)) paintTree(child, force || painted);
}

// Each visible window appends its own labels to the vector passed by address in LPARAM, a parent
// before its children.
void queryLabels(HWND handle, std::vector<host::Label>& labels) {
    Window* w = windowTable().find(handle);
    if (!w || !(w->style & WS_VISIBLE)) return;
    sendMessage(handle, WM_QUERYLABELS, 0, reinterpret_cast<LPARAM>(&labels));
    if ((w = windowTable().find(handle)) == nullptr) return;
    for (auto child : std::vector<HWND>(w->children)) queryLabels(child, labels);
}

// The big icon stands in when there is no small one. When no window is active at all, the caption
// is still drawn as active.
paint::FrameLook frameLook(const Window& w) {
    const host::Image* icon = nullptr;
    if (HICON small = w.smallIcon ? w.smallIcon : w.bigIcon) icon = iconImage(small, 16);
    auto& table = windowTable();
    return {.title = w.text, .smallIcon = icon, .active = !table.active() || table.active() == w.handle, .closeBox = true};
}

// The frame around the client pixels: caption and edges, a plain border, or nothing.
paint::Canvas compose(const Window& w, const paint::Canvas& client) {
    paint::Canvas frame(w.rect.width(), w.rect.height(), paint::colours::ButtonFace);
    host::Rect all{0, 0, w.rect.width(), w.rect.height()};
    FrameInsets f = frameInsets(w.style, w.exStyle);
    if (hasCaption(w)) {
        paint::drawWindowFrame(frame, fontCache(), all, frameLook(w));
    } else if (f.left >= 3) {
        paint::drawRaisedEdge(frame, all);
    } else if (f.left == 1) {
        frame.frameRect(all, paint::colours::WindowFrame);
    }
    // The client pixels go in last, shifted by the frame's insets, so the frame drawn above shows
    // only around them.
    frame.blit(client.image(), f.left, f.top);
    return frame;
}

}  // namespace

// WS_CAPTION is two bits, one of them WS_BORDER, so the whole mask is compared; a window with a
// plain border would otherwise count as captioned.
bool hasCaption(const Window& w) { return isTopLevel(w) && (w.style & WS_CAPTION) == WS_CAPTION; }

// Takes its position from the window's screen rectangle, so the result is in screen coordinates
// too.
std::optional<host::Rect> closeBoxOnScreen(const Window& w) {
    if (!hasCaption(w)) return std::nullopt;
    paint::FrameParts parts = paint::frameParts(w.rect, {.title = w.text, .smallIcon = nullptr, .active = true, .closeBox = true, .closePressed = false});
    return parts.closeBox;
}

std::optional<host::Rect> captionOnScreen(const Window& w) {
    if (!hasCaption(w)) return std::nullopt;
    paint::FrameParts parts = paint::frameParts(w.rect, {.title = w.text, .smallIcon = nullptr, .active = true, .closeBox = true, .closePressed = false});
    return parts.caption;
}

paint::Canvas& clientCanvas(HWND topLevel) {
    static paint::Canvas none;  // of no window: nothing drawn on it is ever shown
    Window* w = windowTable().find(topLevel);
    if (!w) return none = paint::Canvas{};
    paint::Canvas& canvas = partOf<FrameMemory>(w->framePart)->client;
    host::Rect r = clientRect(*w);
    if (canvas.width() != r.width() || canvas.height() != r.height())
        canvas.resize(r.width(), r.height(), paint::colours::ButtonFace);
    return canvas;
}

// Lets closeDC tell drawing that is part of a composition from drawing outside one, which needs a
// new frame.
bool composing(HWND topLevel) { return topLevel && state().composing == topLevel; }

void presentTopLevel(HWND topLevel) {
    Window* w = windowTable().find(topLevel);
    if (!w) return;
    HWND previous = std::exchange(state().composing, topLevel);
    host::Rect client = clientRect(*w);
    bool known = w->framePart != nullptr;
    paint::Canvas& canvas = clientCanvas(topLevel);
    Shape shape;
    shapeOf(topLevel, shape);
    auto& lastShape = partOf<FrameMemory>(w->framePart)->shape;
    bool force = !known || shape != lastShape || canvas.width() != client.width();
    lastShape = std::move(shape);
    paintTree(topLevel, force);
    state().composing = previous;
    if ((w = windowTable().find(topLevel)) == nullptr) return;
    setFramePending(*w, false);

    host::Frame frame;
    frame.image = compose(*w, canvas).takeImage();
    session().display().present(topLevel.value, frame);
}

std::vector<host::Label> labelsOf(HWND topLevel) {
    std::vector<host::Label> labels;
    queryLabels(topLevel, labels);
    // Looked up only after the queries, since answering them may have destroyed the window.
    if (Window* w = windowTable().find(topLevel))
        if (auto box = closeBoxOnScreen(*w)) labels.push_back({"closebox", "Close", *box});
    return labels;
}

// Forgets a destroyed window's pixels.
void forgetFrame(HWND topLevel) {
    if (Window* w = windowTable().find(topLevel)) w->framePart.reset();
}

}  // namespace win32
