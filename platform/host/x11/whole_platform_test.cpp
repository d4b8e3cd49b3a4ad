// The whole platform (win32 with the memory machine) on a real X server: message boxes, dialogs,
// popup menus and a window's close box answered through XTEST by a user in a thread of its own.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testing/run_harness.h"
#include "host/x11/testing/grab_watch.h"
#include "host/x11/testing/tray_gestures.h"
#include "host/x11/testing/x_server.h"
#include "host/x11/x11_display.h"
#include "win32/icon_images.h"
#include "win32/paint/classic_look.h"
#include "win32/session.h"
#include "win32/system_classes.h"
#include <windows.h>

namespace host::x11::testing {
namespace {

// A user at the X server: waits for one of the program's windows to be shown, then acts.
class UserThread {
public:
    UserThread(const std::string& display, std::function<void(Probe&)> steps)
        : thread_([display, steps] {
              Probe probe(display);
              steps(probe);
          }) {}
    ~UserThread() { thread_.join(); }

private:
    std::thread thread_;
};

// The first top-level window shown that matches; 0 if none within the bounded wait.
xcb_window_t waitShown(Probe& probe, const std::function<bool(xcb_window_t)>& match) {
    probe.selectEvents(probe.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    xcb_window_t found = 0;
    probe.waitUntil([&] {
        for (xcb_window_t window : probe.children(probe.root()))
            if (!found && probe.viewable(window) && match(window)) found = window;
        return found != 0;
    });
    return found;
}

// The shown window that matches (called `title` in messages) once it has the focus. Without the
// focus the window is asked to close (WM_DELETE_WINDOW), so the program's modal loop ends and the
// test fails, not hangs.
xcb_window_t waitShownWithFocus(Probe& probe, const std::string& title,
                                const std::function<bool(xcb_window_t)>& match) {
    const xcb_window_t window = waitShown(probe, match);
    if (!window) return 0;
    probe.selectEvents(window, XCB_EVENT_MASK_FOCUS_CHANGE);
    if (probe.waitUntil([&] { return probe.inputFocus() == window; })) return window;
    ADD_FAILURE() << title << " never took the focus";
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = probe.atom("WM_PROTOCOLS");
    close.data.data32[0] = probe.atom("WM_DELETE_WINDOW");
    xcb_send_event(probe.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    xcb_flush(probe.get());
    return 0;
}

xcb_window_t waitShownWithFocus(Probe& probe, const std::string& title) {
    return waitShownWithFocus(probe, title, [&](xcb_window_t w) { return probe.stringProperty(w, "WM_NAME") == title; });
}

class PlatformOnX : public ::testing::Test {
protected:
    XServer server;
    MemoryMachine machine;
    EventLoop loop;
    X11Display display{loop, "harnolt", server.name()};
    win32::Session session{machine, display, nullptr};
    win32::SessionScope scope{session};

    // What the runtime does when a run starts.
    PlatformOnX() { win32::registerSystemClasses(); }
};

TEST_F(PlatformOnX, AMessageBoxTakesTheFocusAndAnswersEnterAndEsc) {
    struct Case {
        const char* caption;
        xcb_keysym_t key;
        int answer;
    };
    const Case cases[] = {{"Enter", XK_Return, IDOK}, {"Esc", XK_Escape, IDCANCEL}};
    for (const Case& c : cases) {
        UserThread user(server.name(), [c](Probe& probe) {
            if (waitShownWithFocus(probe, c.caption)) probe.tap(c.key);
        });
        EXPECT_EQ(MessageBoxA(nullptr, "Go on?", c.caption, MB_OKCANCEL), c.answer) << c.caption;
    }
}

TEST_F(PlatformOnX, AMessageBoxLooksTheSameOnBothDesktops) {
    harness::MemoryDesktop memory;
    Image inMemory;
    memory.user.expect([&](MemoryDisplay& d) { inMemory = d.topmostVisible()->frame.image; }).pressKey(0x0D);
    memory.run([] { return MessageBoxA(nullptr, "Go on?", "Question", MB_OKCANCEL); });
    ASSERT_FALSE(inMemory.pixels.empty());

    Image onX;
    {
        UserThread user(server.name(), [&](Probe& probe) {
            const xcb_window_t box = waitShownWithFocus(probe, "Question");
            if (!box) return;
            const Rect size = probe.geometry(box);
            // The last frame may still be on its way: wait for the expected pixels, bounded.
            probe.waitForPixels(box, [&] {
                onX = probe.pixels(box, {0, 0, size.width(), size.height()});
                return onX.pixels == inMemory.pixels;
            });
            probe.tap(XK_Return);
        });
        MessageBoxA(nullptr, "Go on?", "Question", MB_OKCANCEL);
    }
    EXPECT_EQ(onX.width, inMemory.width);
    EXPECT_EQ(onX.height, inMemory.height);
    EXPECT_TRUE(onX.pixels == inMemory.pixels) << "the X window shows other pixels than the memory frame";
}

// The caption bar of a captioned window's pixels.
Image captionOf(const Image& window) {
    const Rect bar = win32::paint::frameParts({0, 0, window.width, window.height}, {}).caption;
    Image out{bar.width(), bar.height(), {}};
    for (int y = bar.top; y < bar.bottom; ++y)
        for (int x = bar.left; x < bar.right; ++x) out.pixels.push_back(window.pixels[std::size_t(y * window.width + x)]);
    return out;
}

// The caption bar of an active window of this size with this title, drawn by the painter itself.
Image captionDrawn(const Rect& size, const std::string& title) {
    win32::paint::FontCache fonts;
    win32::paint::Canvas canvas(size.width(), size.height());
    win32::paint::drawWindowFrame(canvas, fonts, {0, 0, size.width(), size.height()}, {.title = title});
    return captionOf(canvas.image());
}

// The programs' text is UTF-8: a caption beyond ASCII reaches window managers and other programs
// as that text, and is painted as it.
TEST_F(PlatformOnX, ACaptionBeyondAsciiIsNamedAndPaintedAsTheProgramWroteIt) {
    const std::string caption = "Caf\xC3\xA9 \xCE\xA9";                 // Café Ω
    const std::string misread = "Caf\xC3\x83\xC2\xA9 \xC3\x8E\xC2\xA9";  // its bytes read as 8-bit Latin
    std::string wmName, netWmName;
    bool compoundText = false;
    Image expected, onX;
    {
        UserThread user(server.name(), [&](Probe& probe) {
            const xcb_window_t box = waitShownWithFocus(probe, caption, [&](xcb_window_t w) {
                return probe.stringProperty(w, "WM_CLASS").find("#32770") != std::string::npos;
            });
            if (!box) return;
            wmName = probe.stringProperty(box, "WM_NAME");
            compoundText = probe.propertyType(box, "WM_NAME") == probe.atom("COMPOUND_TEXT");
            netWmName = probe.stringProperty(box, "_NET_WM_NAME");
            const Rect size = probe.geometry(box);
            expected = captionDrawn(size, caption);
            EXPECT_NE(captionDrawn(size, misread).pixels, expected.pixels) << "the check must tell the two apart";
            probe.waitForPixels(box, [&] {
                onX = captionOf(probe.pixels(box, {0, 0, size.width(), size.height()}));
                return onX.pixels == expected.pixels;
            });
            probe.tap(XK_Return);
        });
        MessageBoxA(nullptr, "Go on?", caption.c_str(), MB_OK);
    }
    EXPECT_EQ(netWmName, caption);
    EXPECT_TRUE(compoundText) << "ICCCM: a WM_NAME beyond Latin-1 is COMPOUND_TEXT";
    EXPECT_EQ(wmName, "Caf\xE9 \x1B%G\xCE\xA9\x1B%@");
    ASSERT_FALSE(expected.pixels.empty());
    EXPECT_TRUE(onX.pixels == expected.pixels) << "the caption on X shows other glyphs than its title's";
}

LRESULT CALLBACK ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

struct MenuCase {
    const char* name;
    std::function<void(Probe&, Rect menu)> act;
    BOOL chosen;
};

TEST_F(PlatformOnX, APopupMenuAtTheCornerStaysOnScreenAndIsChosenOrDismissed) {
    constexpr UINT kDisable = 1, kClose = 2;
    const MenuCase cases[] = {
        {"mnemonic", [](Probe& p, Rect) { p.tap(XK_c); }, kClose},
        {"Esc", [](Probe& p, Rect) { p.tap(XK_Escape); }, 0},
        {"click on the last item", [](Probe& p, Rect m) { p.moveTo({m.centre().x, m.bottom - 8}); p.button(1, true); p.button(1, false); }, kClose},
        {"press outside", [](Probe& p, Rect) { p.moveTo({10, 10}); p.button(1, true); p.button(1, false); }, 0},
    };
    WNDCLASSA wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "MenuOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "MenuOwner", "owner", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rect shown;
        BOOL chosen = -1;
        {
            GrabWatch grabs(server.name());  // from before the menu can grab
            UserThread user(server.name(), [&](Probe& probe) {
                const xcb_window_t menu = waitShown(probe, [&](xcb_window_t w) { return probe.overrideRedirect(w); });
                if (!menu) {
                    ADD_FAILURE() << "no menu shown";
                    probe.tap(XK_Escape);  // in case it opens late: end the menu's loop
                    return;
                }
                // Input reaches the menu once it holds the grabs, a moment after it shows.
                if (!probe.waitUntil([&] { return grabs.inputGrabbedBy(menu); }, kWaitMillis, grabs.descriptor()))
                    ADD_FAILURE() << "the menu never took the input";
                shown = probe.geometry(menu);
                c.act(probe, shown);
            });
            HMENU menu = CreatePopupMenu();
            AppendMenuA(menu, MF_STRING, kDisable, "&Disable");
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING, kClose, "&Close");
            chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 1023, 767, 0, owner, nullptr);
            DestroyMenu(menu);
        }
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_GT(shown.width(), 0);
        EXPECT_TRUE(shown.left >= 0 && shown.top >= 0 && shown.right <= 1024 && shown.bottom <= 768);
    }
}

// What a captioned window's procedure saw of a click on its close box and one on its client area.
std::vector<std::string> closeBoxLog;

LRESULT CALLBACK closeBoxLoggerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) != SC_CLOSE) break;
            closeBoxLog.push_back("close");  // kept open: the release lands on it again
            return 0;
        case WM_LBUTTONDOWN: closeBoxLog.push_back("down"); return 0;
        case WM_LBUTTONUP:
            closeBoxLog.push_back("up");
            PostQuitMessage(0);
            return 0;
        case WM_TIMER: PostQuitMessage(1); return 0;  // the clicks never all arrived
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A press on the close box asks the window to close, and its release is no mouse message:
// the window hears of the close alone, then of the click on its client area.
TEST_F(PlatformOnX, TheReleaseOfAPressOnTheCloseBoxIsNoMouseMessage) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = closeBoxLoggerProc;
    wc.lpszClassName = "CloseBoxLogger";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "CloseBoxLogger", "Close box", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    SetTimer(window, 1, kWaitMillis, nullptr);
    closeBoxLog.clear();
    MSG message{};
    {
        UserThread user(server.name(), [](Probe& probe) {
            const xcb_window_t shown = waitShownWithFocus(probe, "Close box");
            if (!shown) return;
            const Rect size = probe.geometry(shown);
            const Point origin = probe.rootOrigin(shown);
            const win32::paint::FrameParts parts =
                win32::paint::frameParts({0, 0, size.width(), size.height()}, {.title = "Close box"});
            for (const Point inside : {parts.closeBox.centre(), parts.client.centre()}) {
                probe.moveTo({origin.x + inside.x, origin.y + inside.y});
                probe.button(1, true);
                probe.button(1, false);
            }
        });
        while (GetMessageA(&message, nullptr, 0, 0)) DispatchMessageA(&message);
    }
    EXPECT_EQ(message.wParam, 0u) << "the clicks never all arrived";
    EXPECT_EQ(closeBoxLog, (std::vector<std::string>{"close", "down", "up"}));
    DestroyWindow(window);
}

// The callback of a tray icon for the same user actions that Wine's tray was measured with
// (tests/wine/tray_callback_wine_test.cpp): the same messages in the same order.
std::vector<std::string> trayCallbacks;
std::atomic<bool> movedOnto = false;  // the user's thread waits for it before clicking

LRESULT CALLBACK trayLoggerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP + 1) {
        trayCallbacks.push_back(std::to_string(lParam));
        if (lParam == WM_MOUSEMOVE) movedOnto = true;
        if (trayCallbacks.back() == trayCallbacksForActions().back()) PostQuitMessage(0);
        return 0;
    }
    if (message == WM_TIMER) PostQuitMessage(1);  // the actions never all arrived
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(PlatformOnX, TheTrayCallbackGetsWhatWineDeliversForTheSameActions) {
    Probe trayProbe(server.name());
    ChildProcess tray = startTray(server.name(), trayProbe);
    WNDCLASSA wc{};
    wc.lpfnWndProc = trayLoggerProc;
    wc.lpszClassName = "TrayLogger";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "TrayLogger", "Tray logger", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    NOTIFYICONDATAA icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = 1;
    icon.uFlags = NIF_MESSAGE | NIF_ICON;
    icon.uCallbackMessage = WM_APP + 1;
    icon.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &icon));
    SetTimer(window, 1, kWaitMillis, nullptr);
    trayCallbacks.clear();
    movedOnto = false;
    // The display serves the tray until it has docked the icon, as it does before a user can see it.
    const xcb_window_t iconWindow = display.trayIconWindowOf(window.value, 1);
    ASSERT_TRUE(serveUntil(display, [&] {
        const xcb_window_t parent = trayProbe.parent(iconWindow);
        return parent != 0 && parent != trayProbe.root() && trayProbe.viewable(iconWindow);
    })) << "the icon never docked";
    MSG message{};
    {
        UserThread user(server.name(), [iconWindow](Probe& probe) {
            EXPECT_TRUE(actOnTrayIcon(probe, iconWindow, [] { return movedOnto.load(); })) << "the move never arrived";
        });
        while (GetMessageA(&message, nullptr, 0, 0)) DispatchMessageA(&message);
    }
    EXPECT_EQ(message.wParam, 0u) << "the actions never all arrived";
    EXPECT_EQ(withMovesMerged(trayCallbacks), trayCallbacksForActions());
    Shell_NotifyIconA(NIM_DELETE, &icon);
}

}  // namespace
}  // namespace host::x11::testing
