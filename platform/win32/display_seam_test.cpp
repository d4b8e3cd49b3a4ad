// What win32 tells the display about its windows, and what it takes from the display: a window
// manager's placement, activation, the grab of a popup menu, a lost connection.
#include <gtest/gtest.h>

#include "testing/run_harness.h"
#include "win32/icon_images.h"
#include <windows.h>
#include "win32/window_calls.h"

namespace {

using host::WindowRole;

// The window's outer rectangle is {100, 50, 400, 250} on the screen, which the drag test counts
// on. The title is "seam" whatever the class, so tests look the window up by that name.
// DefWindowProcA handles every message, so what the tests see is default behaviour.
HWND makeWindow(LPCSTR className, DWORD style, DWORD exStyle = 0, HWND owner = {}) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    return CreateWindowExA(exStyle, className, "seam", style, 100, 50, 300, 200, owner, nullptr, nullptr, nullptr);
}

// The checks run inside the program, while both windows still exist.
TEST(DisplaySeam, WindowInfoCarriesRoleOwnerTopmostClientAreaAndIcons) {
    harness::MemoryDesktop desktop;
    harness::RunResult r = desktop.run([&]() -> int {
        HWND main = makeWindow("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HWND tool = makeWindow("Tip", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, main);
        // The class has no icon of its own, so the icons checked below come from this message,
        // which must be sent before they are looked at.
        SendMessageA(main, WM_SETICON, ICON_BIG, LPARAM(LoadIconA(nullptr, IDI_APPLICATION).value));
        const host::WindowInfo& m = desktop.display.window(main.value)->info;
        EXPECT_EQ(m.role, WindowRole::Normal);
        EXPECT_EQ(m.owner, 0u);
        EXPECT_FALSE(m.topmost);
        RECT client;
        GetClientRect(main, &client);
        POINT origin{0, 0};
        ClientToScreen(main, &origin);
        // GetClientRect gives a rectangle that starts at 0, 0, so its right and bottom are the
        // size; adding the origin on the screen gives the rectangle the display should hold.
        EXPECT_EQ(m.clientRect, (host::Rect{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}));
        EXPECT_GT(m.clientRect.top, m.rect.top) << "below the caption";
        EXPECT_EQ(m.icons.size(), 3u) << "every size, for taskbar and tray";
        // A failed EXPECT_EQ does not stop the test, and front() and back() need a non-empty list.
        if (!m.icons.empty()) {
            EXPECT_GT(m.icons.front().width, m.icons.back().width) << "largest first";
        }

        const host::WindowInfo& t = desktop.display.window(tool.value)->info;
        EXPECT_EQ(t.role, WindowRole::Tooltip);
        // The display knows a window by its handle's value, so the two compare directly.
        EXPECT_EQ(t.owner, main.value);
        EXPECT_TRUE(t.topmost);
        EXPECT_EQ(t.clientRect, t.rect) << "no frame";
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

// Labels are the scripted user's: a frame shown on the display asks no window for them.
TEST(DisplaySeam, WindowsAreAskedForLabelsOnlyWhenATestLooks) {
    // Static because a lambda used as a window procedure cannot capture. It outlives the test
    // body, hence the reset on the next line for a repeated run.
    static int queries = 0;
    queries = 0;
    harness::MemoryDesktop desktop;
    std::vector<int> seen;
    // The count is taken before and after findLabel, so the list shows that the lookup itself
    // caused the query, not the frames shown earlier.
    desktop.user.expect([&](host::MemoryDisplay& d) {
        seen.push_back(queries);
        EXPECT_TRUE(d.findLabel("Go", "button"));
        seen.push_back(queries);
    });
    harness::RunResult r = desktop.run([&]() -> int {
        WNDCLASSA wc{};
        wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            // Only windows of this class are counted; the button child answers through its own
            // class's procedure, so one lookup adds one.
            if (m == win32::WM_QUERYLABELS) ++queries;
            return DefWindowProcA(w, m, wp, lp);
        };
        wc.lpszClassName = "Counting";
        RegisterClassA(&wc);
        HWND main = CreateWindowExA(0, "Counting", "seam", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 300, 200,
                                    nullptr, nullptr, nullptr, nullptr);
        CreateWindowExA(0, "button", "Go", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, main, HMENU(1u), nullptr, nullptr);
        for (const char* title : {"one", "two", "three"}) {
            SetWindowTextA(main, title);  // each shown as a new frame
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        }
        // Gives GetMessageA something to return with, so the program can end once the step has
        // run.
        SetTimer(main, 1, 10, nullptr);
        MSG msg;
        GetMessageA(&msg, nullptr, 0, 0);  // the step runs while the loop waits for the timer
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(seen, (std::vector<int>{0, 1})) << "asked once, when the test looked";
}

TEST(DisplaySeam, MessageBoxIsADialogOwnedByItsOwner) {
    harness::MemoryDesktop desktop;
    // Set by the program before the box opens and read by the step through its reference, so the
    // step must not run earlier than that.
    HWND owner;
    desktop.user.expect([&](host::MemoryDisplay& d) {
        const auto* box = d.findVisible("Caption");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->info.role, WindowRole::Dialog);
        EXPECT_EQ(box->info.owner, owner.value);
    });
    // Return presses the box's only button. The program returns what MessageBoxA returned, so the
    // run's exit code shows which button it was.
    desktop.user.pressKey(VK_RETURN);
    harness::RunResult r = desktop.run([&] {
        owner = makeWindow("Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        return MessageBoxA(owner, "Text", "Caption", MB_OK);
    });
    EXPECT_TRUE(r.endedWith(IDOK)) << describe(r);
}

// A window manager that puts a box elsewhere: clicks land on its button at the new place.
TEST(DisplaySeam, ClicksLandOnControlsWhereTheWindowManagerPutTheWindow) {
    harness::MemoryDesktop desktop;
    const host::Rect placed{500, 400, 720, 520};
    desktop.user.run([&](host::MemoryDisplay& d) {
        const host::Rect asked = d.findVisible("Moved")->info.rect;
        d.queueInput(host::InputEvent::configured(
            d.findVisible("Moved")->id, {placed.left, placed.top, placed.left + asked.width(), placed.top + asked.height()}));
    });
    desktop.user.expect([&](host::MemoryDisplay& d) {
        auto ok = d.findLabel("OK", "button");
        ASSERT_TRUE(ok);
        EXPECT_GE(ok->rect.left, placed.left) << "labels follow the window";
        EXPECT_GE(ok->rect.top, placed.top);
    });
    desktop.user.clickLabel("OK", 1, "button");
    harness::RunResult r = desktop.run([] { return MessageBoxA(nullptr, "Text", "Moved", MB_OKCANCEL); });
    EXPECT_TRUE(r.endedWith(IDOK)) << describe(r);
}

// With no window manager to take it, a drag on the caption moves the window until the release;
// a drag in the client area moves nothing.
TEST(DisplaySeam, CaptionDragWithoutAWindowManagerMovesTheWindowUntilTheRelease) {
    harness::MemoryDesktop desktop;
    const auto drag = [](host::MemoryDisplay& d, host::Point from, host::Point to) {
        d.queueInput(host::InputEvent::buttonDown(1, from));
        d.queueInput(host::InputEvent::pointerMove({from.x + 5, from.y + 1}));
        d.queueInput(host::InputEvent::pointerMove(to));
        d.queueInput(host::InputEvent::buttonUp(1, to));
    };
    const auto placed = [](host::MemoryDisplay& d) { return d.findVisible("seam")->info.rect; };
    desktop.user.run([&](host::MemoryDisplay& d) { drag(d, {160, 58}, {220, 98}); }, "drag by the caption");
    desktop.user.run([&](host::MemoryDisplay& d) {
        EXPECT_EQ(placed(d), (host::Rect{160, 90, 460, 290}));
        d.queueInput(host::InputEvent::pointerMove({400, 300}));
    }, "move after the release");
    desktop.user.run([&](host::MemoryDisplay& d) {
        EXPECT_EQ(placed(d), (host::Rect{160, 90, 460, 290})) << "the drag outlived the release";
        drag(d, {300, 200}, {350, 250});
    }, "drag in the client area");
    desktop.user.expect([&](host::MemoryDisplay& d) {
        EXPECT_EQ(placed(d), (host::Rect{160, 90, 460, 290})) << "the client area dragged the window";
    });
    desktop.user.closeWindow();
    harness::RunResult r = desktop.run([] {
        makeWindow("Dragged", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) && msg.message != WM_SYSCOMMAND) DispatchMessageA(&msg);
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

TEST(DisplaySeam, PopupMenuHoldsTheInputGrabWhileOpen) {
    harness::MemoryDesktop desktop;
    desktop.user.expect([](host::MemoryDisplay& d) {
        const auto* menu = d.topmostVisible();
        // ASSERT_NE leaves only this lambda, which is enough to keep a null menu from being
        // dereferenced.
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->info.role, WindowRole::PopupMenu);
        EXPECT_EQ(d.inputGrab(), menu->id);
    });
    // Escape closes the menu without a choice, and the grab must go with it: 0 means that no
    // window holds it.
    desktop.user.pressKey(VK_ESCAPE).expect([](host::MemoryDisplay& d) { EXPECT_EQ(d.inputGrab(), 0u); });
    desktop.user.closeWindow();
    harness::RunResult r = desktop.run([] {
        HWND owner = makeWindow("MenuOwner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 1, "&One");
        // Returns only when the menu has closed, so the steps about the menu run inside this call
        // and the close step is left for the loop below. With TPM_RETURNCMD a choice would be the
        // return value, not a WM_COMMAND.
        TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) && msg.message != WM_SYSCOMMAND) DispatchMessageA(&msg);
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

TEST(DisplaySeam, ActivationFromTheDisplayIsTheActiveWindow) {
    harness::MemoryDesktop desktop;
    HWND a, b;
    desktop.user.run([&](host::MemoryDisplay& d) {
        d.queueInput(host::InputEvent::activated(b.value));
    });
    desktop.user.run([&](host::MemoryDisplay&) {
        EXPECT_EQ(GetActiveWindow(), b);
        EXPECT_EQ(GetForegroundWindow(), b);
    });
    desktop.user.run([&](host::MemoryDisplay& d) {
        d.queueInput(host::InputEvent::deactivated(b.value));
    });
    desktop.user.run([&](host::MemoryDisplay&) { EXPECT_EQ(GetActiveWindow(), HWND{}); });
    desktop.user.disconnect();
    harness::RunResult r = desktop.run([&] {
        a = makeWindow("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        b = makeWindow("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        SetForegroundWindow(a);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
        return 0;
    });
    EXPECT_EQ(r.end, harness::RunResult::End::ExitProcess) << "a lost display ends the program: " << describe(r);
    EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
