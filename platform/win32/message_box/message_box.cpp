// MessageBoxA: a captioned top-level window that draws its own text, icon and push buttons, and
// the modal loop that runs while it is open.
//
// The box disables its owner and keeps dispatching every other message of the program, so a
// handler may run again while its own box is open and open another over it; each box closes on
// its own, whichever goes first.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "win32api/message_boxes.h"

#include "win32api/def_window_proc.h"
#include "win32/device_context.h"
#include "host/text.h"
#include "win32api/user_windows.h"  // before dialog.h, which uses its types
#include "win32api/user_dialogs.h"
#include "win32/icon_images.h"
#include "win32/modal_loop.h"
#include "win32/paint/classic_look.h"
#include "win32/session.h"
#include "win32/window_calls.h"

namespace win32 {
namespace {

// Registered under a key of its own so that dialogs made from templates keep the dialog class.
constexpr const char* kBoxClassKey = "#32770 message box";
constexpr const char* kBoxClassName = "#32770";

struct Button {
    const char* text;
    int id;
};

// The buttons of each MB_ type, and the button Esc and the close box stand for (0: none, the
// box must be answered).
struct Kind {
    std::vector<Button> buttons;
    int escape;
};

Kind kindOf(UINT type) {
    switch (type & 0xF) {
        case MB_OKCANCEL: return {{{"OK", IDOK}, {"Cancel", IDCANCEL}}, IDCANCEL};
        case 2: return {{{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}}, 0};
        case 3: return {{{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}}, IDCANCEL};
        case MB_YESNO: return {{{"&Yes", IDYES}, {"&No", IDNO}}, 0};
        case 5: return {{{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}}, IDCANCEL};
        default: return {{{"OK", IDOK}}, IDOK};
    }
}

struct IconKind {
    const char* name;  // the icon's label
    std::optional<paint::StockIcon> stock;
    LPCSTR systemIcon;  // for a picture the painter has no stock drawing of
};

std::optional<IconKind> iconOf(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONHAND: return IconKind{"error", paint::StockIcon::Error, IDI_HAND};
        case MB_ICONQUESTION: return IconKind{"question", std::nullopt, IDI_QUESTION};
        case MB_ICONEXCLAMATION: return IconKind{"warning", paint::StockIcon::Warning, IDI_EXCLAMATION};
        case MB_ICONASTERISK: return IconKind{"information", paint::StockIcon::Information, IDI_ASTERISK};
        default: return std::nullopt;
    }
}

struct Box {
    paint::MessageBoxLook look;  // look.defaultButton is also the focused button
    paint::MessageBoxLayout layout;
    std::vector<int> ids;
    int escape = 0;
    std::optional<IconKind> icon;
    const host::Image* iconPicture = nullptr;  // drawn over the stock one when set
    bool done = false;
    int result = 0;
};

Box* boxOf(HWND window) {
    Window* w = windowTable().find(window);
    return w ? reinterpret_cast<Box*>(w->userData) : nullptr;
}

void finish(HWND window, Box& box, int result) {
    if (box.done || !result) return;
    box.done = true;
    box.result = result;
    ShowWindow(window, SW_HIDE);
}

void press(HWND window, Box& box, int index) {
    if (index >= 0 && index < static_cast<int>(box.ids.size())) finish(window, box, box.ids[std::size_t(index)]);
}

void focusButton(HWND window, Box& box, int step) {
    int count = static_cast<int>(box.ids.size());
    box.look.defaultButton = (box.look.defaultButton + step + count) % count;
    InvalidateRect(window, nullptr, FALSE);
}

int buttonAt(const Box& box, LPARAM lParam) {
    host::Point p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    for (std::size_t i = 0; i < box.layout.buttons.size(); ++i) {
        if (box.layout.buttons[i].contains(p)) return static_cast<int>(i);
    }
    return -1;
}

void onKey(HWND window, Box& box, WPARAM vk) {
    switch (vk) {
        case VK_RETURN: case VK_SPACE: press(window, box, box.look.defaultButton); break;
        case VK_ESCAPE: finish(window, box, box.escape); break;
        case VK_TAB: case VK_RIGHT: case VK_DOWN: focusButton(window, box, +1); break;
        case VK_LEFT: case VK_UP: focusButton(window, box, -1); break;
        default: break;
    }
}

void onChar(HWND window, Box& box, WPARAM ch) {
    char letter = host::lowerAscii(static_cast<char>(ch & 0xFF));
    if (!std::isalnum(static_cast<unsigned char>(letter))) return;
    for (std::size_t i = 0; i < box.look.buttons.size(); ++i) {
        if (paint::mnemonicKey(box.look.buttons[i]) == letter) return press(window, box, static_cast<int>(i));
    }
}

void onMouse(HWND window, Box& box, UINT message, LPARAM lParam) {
    int index = buttonAt(box, lParam);
    if (message == WM_LBUTTONDOWN) {
        if (index < 0) return;
        box.look.pressedButton = index;
        box.look.defaultButton = index;
        SetCapture(window);
    } else {
        int pressed = box.look.pressedButton;
        if (pressed < 0) return;
        box.look.pressedButton = -1;
        if (GetCapture() == window) ReleaseCapture();
        if (index == pressed) press(window, box, index);
    }
    InvalidateRect(window, nullptr, FALSE);
}

void paintBox(HWND window, Box& box) {
    HDC dc = beginPaint(window);
    if (paint::Canvas* canvas = canvasOf(dc)) {
        paint::MessageBoxLook look = box.look;
        if (box.iconPicture) look.icon.reset();
        paint::drawMessageBox(*canvas, fontCache(), look, box.layout);
        if (box.iconPicture) canvas->blit(*box.iconPicture, box.layout.icon.left, box.layout.icon.top);
    }
    endPaint(window, dc);
}

void addLabels(HWND window, const Box& box, std::vector<host::Label>& labels) {
    Window* w = windowTable().find(window);
    if (!w) return;
    host::Point o = clientOriginOnScreen(*w);
    auto add = [&](std::string role, std::string text, const host::Rect& r, bool focused = false) {
        labels.push_back(host::Label{std::move(role), std::move(text), paint::offset(r, o.x, o.y), true, focused, 0});
    };
    if (box.icon) add("icon", box.icon->name, box.layout.icon);
    add("static", box.look.text, box.layout.text);
    for (std::size_t i = 0; i < box.layout.buttons.size(); ++i)
        add("button", box.look.buttons[i], box.layout.buttons[i], static_cast<int>(i) == box.look.defaultButton);
}

LRESULT CALLBACK boxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Box* box = boxOf(window);
    if (!box) return DefWindowProcA(window, message, wParam, lParam);
    // A box that has its answer only waits for the loops above it to end.
    bool answered = box->done && message != WM_PAINT && message != WM_QUERYLABELS;
    if (answered) return message == WM_SYSCOMMAND || message == WM_CLOSE ? 0 : DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: paintBox(window, *box); return 0;
        case WM_QUERYLABELS:
            if (lParam) addLabels(window, *box, *reinterpret_cast<std::vector<host::Label>*>(lParam));
            return 0;
        case WM_KEYDOWN: onKey(window, *box, wParam); return 0;
        case WM_CHAR: onChar(window, *box, wParam); return 0;
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: onMouse(window, *box, message, lParam); return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) finish(window, *box, box->escape);
            return 0;
        case WM_CLOSE: finish(window, *box, box->escape); return 0;
        case WM_COMMAND:  // a button's id, from the program as from the button
            if (std::find(box->ids.begin(), box->ids.end(), int(LOWORD(wParam))) != box->ids.end())
                finish(window, *box, LOWORD(wParam));
            return 0;
        case WM_DESTROY:  // with its owner, from a handler the loop ran
            if (!box->done) box->result = box->escape;
            box->done = true;
            return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

void registerBoxClass() {
    windowTable().addClass(kBoxClassKey, WindowClass{kBoxClassName, 0, boxWindowProc, {}, {}, {}, 0});
}

Box makeBox(LPCSTR text, UINT type) {
    Box box;
    Kind kind = kindOf(type);
    box.escape = kind.escape;
    box.look.text = text ? text : "";
    box.look.buttons.clear();
    for (const Button& b : kind.buttons) {
        box.look.buttons.push_back(b.text);
        box.ids.push_back(b.id);
    }
    box.look.defaultButton = std::min<int>((type >> 8) & 0xF, static_cast<int>(box.ids.size()) - 1);
    box.icon = iconOf(type);
    if (box.icon) {
        // Layout only asks whether there is an icon; the question mark comes from the system set.
        box.look.icon = box.icon->stock.value_or(paint::StockIcon::Information);
        if (!box.icon->stock)
            box.iconPicture = iconImage(LoadIconA(nullptr, box.icon->systemIcon), paint::metrics::Icon);
    }
    box.layout = paint::layoutMessageBox(fontCache(), box.look);
    return box;
}

}  // namespace
}  // namespace win32

using namespace win32;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    session().journal().call("MessageBoxA", owner, Quoted{text}, Quoted{caption}, Hex{type});
    HWND ownerTop;
    if (owner) {
        if (!windowOf(owner)) return 0;
        ownerTop = topLevelOf(owner);
    }
    Box box = makeBox(text, type);
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    DWORD exStyle = WS_EX_DLGMODALFRAME | ((type & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
    FrameInsets f = frameInsets(style, exStyle);
    int width = box.layout.width + f.left + f.right;
    int height = box.layout.height + f.top + f.bottom;
    host::Rect screen = session().display().screen();
    int x = screen.left + (screen.width() - width) / 2;
    int y = screen.top + (screen.height() - height) / 2;

    registerBoxClass();
    HWND window = createWindow(exStyle, kBoxClassKey, caption ? caption : "Error", style, x, y, width, height,
                               ownerTop, nullptr, session().instance(), nullptr);
    if (!window) return 0;
    setUserData(*windowTable().find(window), reinterpret_cast<LONG_PTR>(&box));

    DisabledOwner disabled(ownerTop);
    HWND previousFocus = GetFocus();
    ShowWindow(window, SW_SHOW);
    SetFocus(window);

    // A quit message counts as the close box.
    if (!runModalLoop([&box] { return box.done; })) box.result = box.escape;

    if (IsWindow(window)) destroyWindow(window);
    disabled.enable();
    if (previousFocus && IsWindow(previousFocus)) SetFocus(previousFocus);
    return box.result;
}
