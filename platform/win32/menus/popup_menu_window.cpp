// TrackPopupMenu: the menu's own top-level window and the modal loop that runs while it is open.
//
// The window takes the capture, so every key and mouse message of the program comes to it while
// the loop keeps dispatching the rest (posted messages, timers) as the program's own loop would.
#include "win32api/popup_menus.h"

#include <algorithm>
#include <cctype>

#include "win32api/def_window_proc.h"
#include "win32/device_context.h"
#include "host/text.h"
#include "win32/menus/menu_table.h"
#include "win32/modal_loop.h"
#include "win32/paint/classic_look.h"
#include "win32/session.h"
#include "win32/window_calls.h"

namespace win32 {
namespace {

// Shows a menu in a window of its own and waits for an answer. TrackPopupMenu keeps the state in a
// Tracker on its stack and stores its address in the window's userData, where the window procedure
// finds it for each message. Mouse and key messages move the highlight or end in finish(), which
// records the chosen index and sets `done`, the flag the modal loop checks. TrackPopupMenu then
// destroys the window and turns the index into a return value or a posted WM_COMMAND. Until
// userData is set, messages go to DefWindowProcA.
constexpr const char* kMenuClass = "#32768";

// Valid only while its TrackPopupMenu call runs. `items` and `layout.items` run in parallel, so
// one index serves both.
struct Tracker {
    UINT flags = 0;
    std::vector<MenuItem> items;  // as they were when the menu opened
    paint::MenuLayout layout;
    int highlighted = -1;
    int pressed = 0;  // the button (1 left, 3 right) pressed inside the menu, 0 for none
    bool done = false;
    // An index into `items`, not an identifier; -1 means no choice.
    int chosen = -1;
};

// Null for a window that is no longer in the table, and during creation, before userData is set.
Tracker* trackerOf(HWND window) {
    Window* w = windowTable().find(window);
    return w ? reinterpret_cast<Tracker*>(w->userData) : nullptr;
}

std::vector<paint::MenuItemLook> looksOf(const Tracker& t) {
    std::vector<paint::MenuItemLook> looks;
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const MenuItem& item = t.items[i];
        looks.push_back({item.text, item.separator, static_cast<int>(i) == t.highlighted,
                         !item.grayed && !item.disabled, item.checked});
    }
    return looks;
}

// Where the menu goes: the point is the corner or edge the alignment flags name, and the menu
// moves only as far as it must to be wholly on the screen.
host::Rect placeMenu(int x, int y, int width, int height, UINT flags, const host::Rect& screen) {
    // With x = 500 and a width of 120, right alignment gives 380 and centring gives 440.
    if (flags & TPM_RIGHTALIGN) x -= width;
    else if (flags & TPM_CENTERALIGN) x -= width / 2;
    if (flags & TPM_BOTTOMALIGN) y -= height;
    else if (flags & TPM_VCENTERALIGN) y -= height / 2;
    // The left and top limits are applied last, so a menu larger than the screen keeps its
    // top-left corner visible. On a screen from 0 to 1024, a menu 120 wide asked for at 1020 goes
    // to 904.
    x = std::max(std::min(x, screen.right - width), screen.left);
    y = std::max(std::min(y, screen.bottom - height), screen.top);
    return {x, y, x + width, y + height};
}

int itemAt(const Tracker& t, int x, int y) {
    for (std::size_t i = 0; i < t.layout.items.size(); ++i) {
        if (t.layout.items[i].contains({x, y})) return static_cast<int>(i);
    }
    return -1;
}

void highlight(HWND window, Tracker& t, int index) {
    // Mouse moves within one item arrive often, and this keeps them from repainting the menu.
    if (t.highlighted == index) return;
    t.highlighted = index;
    InvalidateRect(window, nullptr, FALSE);
}

// Ends the loop; the window goes out of sight at once, even while a nested loop still runs.
void finish(HWND window, Tracker& t, int chosen) {
    // The first answer stands; a later key or click handled before the loop ends cannot replace
    // it.
    if (t.done) return;
    t.done = true;
    t.chosen = chosen;
    ShowWindow(window, SW_HIDE);
}

// Takes -1 from itemAt as well. A separator, a grayed item or a gap leaves the menu open.
void choose(HWND window, Tracker& t, int index) {
    if (index >= 0 && t.items[static_cast<std::size_t>(index)].selectable()) finish(window, t, index);
}

// Up and Down step over separators, round the ends. A grayed item is highlighted like any other
// (it is only never chosen), so the user sees where the keys are.
void moveHighlight(HWND window, Tracker& t, int step) {
    int count = static_cast<int>(t.items.size());
    int index = t.highlighted < 0 ? (step > 0 ? -1 : count) : t.highlighted;
    for (int tried = 0; tried < count; ++tried) {
        index = (index + step + count) % count;
        if (!t.items[static_cast<std::size_t>(index)].separator) {
            highlight(window, t, index);
            return;
        }
    }
}

void chooseByMnemonic(HWND window, Tracker& t, unsigned key) {
    char letter = host::lowerAscii(static_cast<char>(key & 0xFF));
    // The cast matters because isalnum is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(letter))) return;
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        if (t.items[i].selectable() && t.items[i].mnemonic() == letter) {
            finish(window, t, static_cast<int>(i));
            return;
        }
    }
}

int buttonOf(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: return 1;
        case WM_MBUTTONDOWN: case WM_MBUTTONUP: return 2;
        default: return 3;
    }
}

// A press only arms the button and the release chooses, so the user can press on one item, slide
// and let go on another.
void onButton(HWND window, Tracker& t, UINT message, LPARAM lParam) {
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    // The capture also delivers mouse messages from outside the window, where the coordinates can
    // be negative.
    bool inside = x >= 0 && y >= 0 && x < t.layout.width && y < t.layout.height;
    int button = buttonOf(message);
    bool chooses = button == 1 || (button == 3 && (t.flags & TPM_RIGHTBUTTON));
    bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    if (down) {
        // Comes before the test of `chooses`, so a press outside dismisses the menu whichever
        // button it is.
        if (!inside) return finish(window, t, -1);
        if (!chooses) return;
        t.pressed = button;
        int index = itemAt(t, x, y);
        if (index >= 0 && !t.items[static_cast<std::size_t>(index)].separator) highlight(window, t, index);
        return;
    }
    // Ignores a release whose press was not made in the menu, such as that of the click that
    // opened it.
    if (!chooses || t.pressed != button) return;
    t.pressed = 0;
    if (inside) choose(window, t, itemAt(t, x, y));
}

void addLabels(HWND window, const Tracker& t, std::vector<host::Label>& labels) {
    Window* w = windowTable().find(window);
    if (!w) return;
    // The layout is in client coordinates, while labels are published in screen coordinates.
    host::Point origin = clientOriginOnScreen(*w);
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const MenuItem& item = t.items[i];
        host::Label label;
        label.role = item.separator ? "separator" : "menuitem";
        label.text = item.text;
        label.rect = paint::offset(t.layout.items[i], origin.x, origin.y);
        label.enabled = !item.grayed && !item.disabled;
        label.focused = static_cast<int>(i) == t.highlighted;
        labels.push_back(std::move(label));
    }
}

}  // namespace

std::optional<host::MenuModel> openMenuModel(HWND window) {
    const Tracker* t = trackerOf(window);
    Window* w = windowTable().find(window);
    if (!t || !w) return std::nullopt;
    const host::Point origin = clientOriginOnScreen(*w);
    host::MenuModel model;
    for (std::size_t i = 0; i < t->items.size(); ++i) {
        const MenuItem& item = t->items[i];
        model.items.push_back({item.text, !item.grayed && !item.disabled, item.separator,
                               paint::offset(t->layout.items[i], origin.x, origin.y)});
    }
    return model;
}

namespace {

LRESULT CALLBACK menuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Tracker* t = trackerOf(window);
    if (!t) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            HDC dc = beginPaint(window);
            if (paint::Canvas* canvas = canvasOf(dc)) paint::drawPopupMenu(*canvas, fontCache(), {0, 0}, looksOf(*t));
            endPaint(window, dc);
            return 0;
        }
        case WM_QUERYLABELS:
            if (lParam) addLabels(window, *t, *reinterpret_cast<std::vector<host::Label>*>(lParam));
            return 0;
        case WM_MOUSEMOVE: {
            int index = itemAt(*t, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            if (index >= 0 && !t->items[static_cast<std::size_t>(index)].separator) highlight(window, *t, index);
            return 0;
        }
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
            onButton(window, *t, message, lParam);
            return 0;
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_ESCAPE: finish(window, *t, -1); break;
                case VK_UP: moveHighlight(window, *t, -1); break;
                case VK_DOWN: moveHighlight(window, *t, +1); break;
                case VK_RETURN:  // on a grayed item, or on none, the menu closes without a choice
                    if (t->highlighted < 0 || !t->items[std::size_t(t->highlighted)].selectable()) finish(window, *t, -1);
                    else choose(window, *t, t->highlighted);
                    break;
                default: chooseByMnemonic(window, *t, static_cast<unsigned>(wParam));
            }
            return 0;
        case WM_CHAR:
            chooseByMnemonic(window, *t, static_cast<unsigned>(wParam));
            return 0;
        case WM_CANCELMODE:
            finish(window, *t, -1);
            return 0;
        case WM_DESTROY:  // with its owner, from a handler the loop ran
            t->done = true;
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

void registerMenuClass() {
    windowTable().addClass(kMenuClass, WindowClass{kMenuClass, 0, menuWindowProc, {}, {}, {}, 0});
}

}  // namespace
}  // namespace win32

using namespace win32;

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect) {
    session().journal().call("TrackPopupMenu", menu, Hex{flags}, x, y, reserved, owner,
                             static_cast<const void*>(rect));
    if (!menuOf(menu) || !windowOf(owner)) return FALSE;
    sendMessage(owner, WM_INITMENUPOPUP, menu.value, 0);
    Menu* m = menuOf(menu);  // the owner may have changed or destroyed it
    if (!m || m->items.empty()) return FALSE;

    Tracker t;
    t.flags = flags;
    t.items = m->items;
    std::vector<paint::MenuItemLook> looks = looksOf(t);
    t.layout = paint::layoutPopupMenu(fontCache(), looks);
    host::Rect place = placeMenu(x, y, t.layout.width, t.layout.height, flags, session().display().screen());

    registerMenuClass();
    HWND window = createWindow(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClass, "", WS_POPUP, place.left, place.top,
                               place.width(), place.height(), owner, nullptr, session().instance(), nullptr);
    if (!window) return FALSE;
    setUserData(*windowTable().find(window), reinterpret_cast<LONG_PTR>(&t));
    ShowWindow(window, SW_SHOW);
    HWND previousCapture = SetCapture(window);

    runModalLoop([&t] { return t.done; });  // a quit message ends the menu without a choice

    if (IsWindow(window)) destroyWindow(window);
    if (previousCapture && windowTable().find(previousCapture)) SetCapture(previousCapture);
    UINT id = t.chosen >= 0 ? t.items[static_cast<std::size_t>(t.chosen)].id : 0;
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
    // Without TPM_RETURNCMD the answer says the menu was shown, whether or not a choice was made.
    if (t.chosen >= 0 && !(flags & TPM_NONOTIFY)) postMessage(owner, WM_COMMAND, id, 0);
    return TRUE;
}
