// MessageBoxA driven by the scripted user: what the box shows, how it closes, and its modal loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "testing/run_harness.h"
#include "host/memory/screenshot.h"
#include "win32/session.h"
#include <windows.h>

namespace {

using host::MemoryDisplay;
using host::ScriptedUser;

// The results of the boxes in the order they returned, as "text:result".
std::vector<std::string> results;

// The result is recorded only once MessageBoxA has returned, so a box opened from inside another
// one's loop comes first in `results`. `text` must not be null, since a std::string is built from
// it.
int showBox(HWND owner, const char* text, const char* caption, UINT type) {
    int result = MessageBoxA(owner, text, caption, type);
    results.push_back(std::string(text) + ":" + std::to_string(result));
    return result;
}

// A second box opens from the owner's handler of WM_USER while the first one is open.
LRESULT CALLBACK ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The nested call keeps this handler on the stack, so the first box's MessageBoxA can't return
    // before the second one does, even if the first box is already closed.
    if (message == WM_USER) {
        showBox(hwnd, "second", "Two", MB_OK);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The owner has style 0 and so no WS_VISIBLE: it never counts in visibleWindows(), and the tests
// can expect an empty screen once the boxes are gone.
HWND makeOwner() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "BoxOwner";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "BoxOwner", "owner", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// "#32770" is the window class of Windows dialogs. The result is null when nothing is visible or
// another window is on top, so callers check it before they read from it.
const MemoryDisplay::WindowView* topBox(const MemoryDisplay& d) {
    const auto* top = d.topmostVisible();
    return top && top->info.className == "#32770" ? top : nullptr;
}

// The labels of the topmost box as "role:text", in the order it gives them.
std::vector<std::string> labelsOf(const MemoryDisplay& d) {
    // The close box is left out, so the expected lists name just the icon, the text and the
    // buttons. With no box on top the list is empty.
    std::vector<std::string> out;
    if (const auto* box = topBox(d))
        for (const auto& l : d.labelsOf(box->id))
            if (l.role != "closebox") out.push_back(l.role + ":" + l.text);
    return out;
}

// One box on a fresh desktop, answered by `script`; returns MessageBoxA's result.
int runBox(harness::MemoryDesktop& desktop, const char* text, const char* caption, UINT type,
           const std::function<void(ScriptedUser&)>& script, bool withOwner = false) {
    // The script has to be queued before the run starts, because MessageBoxA blocks inside
    // desktop.run until the scripted input closes the box.
    results.clear();
    script(desktop.user);
    // No button has the value -1, so a run that ends before MessageBoxA returns can't pass for an
    // answer.
    int result = -1;
    harness::RunResult r = desktop.run([&] {
        HWND owner = withOwner ? makeOwner() : HWND{};
        result = MessageBoxA(owner, text, caption, type);
        // The program ends with 0 whatever button was used. The button travels through the
        // captured `result`, which leaves the exit code free to show that the run itself ended
        // normally.
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    // A box that closes too early leaves steps unused. This is what catches input that should have
    // done nothing, even where the final result would be the same.
    EXPECT_TRUE(desktop.display.scriptDone()) << "the box closed before the script was done";
    EXPECT_EQ(desktop.display.visibleWindows().size(), 0u) << "the box is left on the screen";
    return result;
}

TEST(MessageBox, ShowsCaptionTextIconAndButtons) {
    struct Case {
        const char* caption;
        UINT type;
        const char* title;
        std::vector<std::string> labels;
    };
    // Labels are expected as icon, text, then buttons from left to right. The case with a null
    // caption expects the title "Error", and a box without an icon flag has no icon label at all.
    const std::vector<Case> cases = {
        {"Harnolt", MB_OK | MB_ICONHAND, "Harnolt", {"icon:error", "static:Save & go?", "button:OK"}},
        {nullptr, MB_OK, "Error", {"static:Save & go?", "button:OK"}},
        {"Ask", MB_OKCANCEL | MB_ICONQUESTION, "Ask", {"icon:question", "static:Save & go?", "button:OK", "button:Cancel"}},
        {"Warn", MB_YESNO | MB_ICONWARNING, "Warn", {"icon:warning", "static:Save & go?", "button:&Yes", "button:&No"}},
        {"Note", MB_OK | MB_ICONINFORMATION, "Note", {"icon:information", "static:Save & go?", "button:OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        harness::MemoryDesktop desktop;
        runBox(desktop, "Save & go?", c.caption, c.type, [&](ScriptedUser& u) {
            // This step runs while the box is open. A failed ASSERT leaves just this lambda, so
            // the Enter queued after it still closes the box and the run can end.
            u.expect([&](MemoryDisplay& d) {
                 const auto* box = topBox(d);
                 ASSERT_TRUE(box);
                 EXPECT_EQ(box->info.title, c.title);
                 EXPECT_EQ(box->info.role, host::WindowRole::Dialog) << "a captioned dialog";
                 EXPECT_EQ(labelsOf(d), c.labels);
                 // The prefix "button:" is 7 characters long, so "button:&No" becomes "&No". The
                 // last button is the one looked up, and its centre must lie inside the box, which
                 // fails if the box is too narrow for its row of buttons.
                 auto first = d.findLabel(c.labels.back().substr(7), "button");
                 ASSERT_TRUE(first);
                 EXPECT_TRUE(box->info.rect.contains(first->rect.centre()));
             }).pressKey(VK_RETURN);
        });
    }
}

TEST(MessageBox, EachWayOfClosingGivesItsButton) {
    struct Case {
        const char* name;
        UINT type;
        std::function<void(ScriptedUser&)> script;
        int result;
    };
    auto key = [](UINT vk) { return [vk](ScriptedUser& u) { u.pressKey(vk); }; };
    auto click = [](const char* text) { return [text](ScriptedUser& u) { u.clickButton(text); }; };
    auto command = [](int id) {
        return [id](ScriptedUser& u) {
            u.run([id](MemoryDisplay&) { PostMessageA(FindWindowA("#32770", "Harnolt"), WM_COMMAND, WPARAM(id), 0); });
        };
    };
    const std::vector<Case> cases = {
        {"OK: Enter", MB_OK, key(VK_RETURN), IDOK},
        {"OK: Esc", MB_OK, key(VK_ESCAPE), IDOK},
        {"OK: Space", MB_OK, key(VK_SPACE), IDOK},
        {"OK: click", MB_OK | MB_ICONHAND, click("OK"), IDOK},
        {"OK: close box", MB_OK, [](ScriptedUser& u) { u.closeWindow(); }, IDOK},
        {"OK/Cancel: Enter", MB_OKCANCEL, key(VK_RETURN), IDOK},
        {"OK/Cancel: Esc", MB_OKCANCEL, key(VK_ESCAPE), IDCANCEL},
        {"OK/Cancel: close box", MB_OKCANCEL, [](ScriptedUser& u) { u.closeWindow(); }, IDCANCEL},
        {"OK/Cancel: click Cancel", MB_OKCANCEL, click("Cancel"), IDCANCEL},
        {"OK/Cancel: Tab then Space", MB_OKCANCEL, [](ScriptedUser& u) { u.pressKey(VK_TAB).pressKey(VK_SPACE); }, IDCANCEL},
        {"Yes/No: Esc and close box do nothing", MB_YESNO,
         [](ScriptedUser& u) { u.pressKey(VK_ESCAPE).closeWindow().clickButton("&Yes"); }, IDYES},
        {"Yes/No: mnemonic", MB_YESNO, key('N'), IDNO},
        // A program answers the box as the platform's dialogs take it: WM_COMMAND with a button's id.
        {"OK/Cancel: WM_COMMAND of Cancel", MB_OKCANCEL, command(IDCANCEL), IDCANCEL},
        {"Yes/No: WM_COMMAND of no button of its own does nothing", MB_YESNO,
         [&](ScriptedUser& u) { command(IDOK)(u); u.clickButton("&No"); }, IDNO},
        {"Yes/No: Right then Enter", MB_YESNO, [](ScriptedUser& u) { u.pressKey(VK_RIGHT).pressKey(VK_RETURN); }, IDNO},
        {"press off the button does nothing", MB_OK,
         [](ScriptedUser& u) {
             u.run([](MemoryDisplay& d) {
                 auto ok = d.findLabel("OK", "button");
                 ASSERT_TRUE(ok);
                 host::Point beside{ok->rect.left - 3, ok->rect.top};
                 d.queueInput(host::InputEvent::buttonDown(1, beside));
                 d.queueInput(host::InputEvent::buttonUp(1, beside));
             });
             u.pressKey(VK_RETURN);
         },
         IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::MemoryDesktop desktop;
        EXPECT_EQ(runBox(desktop, "Error in looking for Browse file", "Harnolt", c.type, c.script), c.result);
    }
}

TEST(MessageBox, CentredOnTheScreenAndDisablesItsOwnerWhileOpen) {
    // The second screen doesn't start at 0, 0, so a box placed by the screen's size alone, without
    // its origin, fails here.
    for (host::Rect screen : {host::Rect{0, 0, 1024, 768}, host::Rect{-1280, -100, 1024, 768}}) {
        harness::MemoryDesktop desktop;
        desktop.display.setScreen(screen);
        runBox(
            desktop, "text", "caption", MB_OK,
            [&](ScriptedUser& u) {
                u.expect([&](MemoryDisplay& d) {
                     const auto* box = topBox(d);
                     ASSERT_TRUE(box);
                     host::Point c = box->info.rect.centre(), s = screen.centre();
                     // One pixel of tolerance covers rounding: a box of odd width can't sit
                     // exactly in the middle of a screen of even width.
                     EXPECT_LE(std::abs(c.x - s.x), 1);
                     EXPECT_LE(std::abs(c.y - s.y), 1);
                     // The owner is looked up by class and title because its handle is local to
                     // runBox's program.
                     EXPECT_FALSE(IsWindowEnabled(FindWindowA("BoxOwner", "owner")));
                 }).pressKey(VK_RETURN);
            },
            true);
    }
    // The other half needs the owner's handle after MessageBoxA returns, which runBox doesn't give
    // out, so it has a desktop and a program of its own.
    harness::MemoryDesktop desktop;
    desktop.user.pressKey(VK_RETURN);
    harness::RunResult r = desktop.run([] {
        HWND owner = makeOwner();
        MessageBoxA(owner, "text", "caption", MB_OK);
        EXPECT_TRUE(IsWindowEnabled(owner));
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

// A message posted before the first box opens a second one over it from the nested loop.
TEST(MessageBox, SecondBoxOpensFromTheNestedLoopAndEachClosesOnItsOwn) {
    for (bool firstClosesFirst : {false, true}) {
        SCOPED_TRACE(firstClosesFirst ? "the first box closes first" : "the second box closes first");
        harness::MemoryDesktop desktop;
        results.clear();
        std::vector<std::string> shown;
        auto look = [&](MemoryDisplay& d) {
            std::string titles;
            for (const auto* w : d.visibleWindows()) titles += w->info.title + ";";
            shown.push_back(titles);
        };
        desktop.user.expect(look);
        if (firstClosesFirst) {
            desktop.user.run([](MemoryDisplay& d) {
                const auto* first = d.findVisible("One");
                ASSERT_TRUE(first);
                d.queueInput(host::InputEvent::closeRequest(first->id));
            });
        } else {
            desktop.user.pressKey(VK_RETURN);
        }
        desktop.user.expect(look).pressKey(VK_RETURN).expect(look);
        desktop.user.run([](MemoryDisplay&) {
            EXPECT_TRUE(IsWindowEnabled(FindWindowA("BoxOwner", "owner"))) << "enabled once both are closed";
            PostQuitMessage(0);
        });
        harness::RunResult r = desktop.run([] {
            HWND owner = makeOwner();
            PostMessageA(owner, WM_USER, 0, 0);
            showBox(owner, "first", "One", MB_OK);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
            return 0;
        });
        EXPECT_TRUE(r.endedWith(0)) << describe(r);
        EXPECT_EQ(results, (std::vector<std::string>{"second:1", "first:1"}));
        std::vector<std::string> expected{"One;Two;", firstClosesFirst ? "Two;" : "One;", ""};
        EXPECT_EQ(shown, expected);
    }
}

// The hot key window is not the box's owner: the box's loop must still dispatch to it.
LRESULT CALLBACK hotKeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_HOTKEY) return DefWindowProcA(hwnd, message, wParam, lParam);
    // With no such box FindWindowA gives null, which counts as not visible, so the text records
    // whether the key arrived during the box or after it.
    bool boxOpen = IsWindowVisible(FindWindowA("#32770", "Busy")) != FALSE;
    results.push_back("hotkey " + std::to_string(wParam) + " " + std::to_string(LOWORD(lParam)) + " " +
                      std::to_string(HIWORD(lParam)) + (boxOpen ? " over the box" : " without the box"));
    return 0;
}

TEST(MessageBox, HotKeyReachesAnotherWindowWhileTheBoxIsOpen) {
    harness::MemoryDesktop desktop;
    results.clear();
    // The hot key comes before the Enter, so the box is still open when it is pressed.
    desktop.user.pressHotKey(MOD_CONTROL, VK_F12).pressKey(VK_RETURN);
    harness::RunResult r = desktop.run([] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = hotKeyProc;
        wc.lpszClassName = "HotKeyWindow";
        RegisterClassA(&wc);
        HWND listener = CreateWindowExA(0, "HotKeyWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(RegisterHotKey(listener, 1124, MOD_CONTROL, VK_F12));
        return showBox(makeOwner(), "text", "Busy", MB_OK);
    });
    EXPECT_TRUE(r.endedWith(IDOK)) << describe(r);
    // WM_HOTKEY carries the id in wParam, the modifiers in the low word of lParam and the key in
    // the high word: MOD_CONTROL is 2 and VK_F12 is 123.
    EXPECT_EQ(results, (std::vector<std::string>{"hotkey 1124 2 123 over the box", "text:1"}));
}

TEST(MessageBox, DestroyingTheOwnerWhileTheBoxIsOpenEndsIt) {
    harness::MemoryDesktop desktop;
    harness::RunResult r = desktop.run([] {
        HWND owner = makeOwner();
        // There is no scripted input, so this timer is all that can end the box. Its procedure
        // runs from the box's own loop, 50 ms after it is set.
        SetTimer(owner, 1, 50, [](HWND hwnd, UINT, UINT_PTR, DWORD) { DestroyWindow(hwnd); });
        return MessageBoxA(owner, "text", "caption", MB_OKCANCEL);
    });
    EXPECT_TRUE(r.endedWith(IDCANCEL)) << describe(r);
    EXPECT_EQ(desktop.display.windowCount(), 0u);
}

TEST(MessageBox, QuitMessageClosesTheBoxAndReachesTheProgramsLoop) {
    harness::MemoryDesktop desktop;
    desktop.user.run([](MemoryDisplay&) { PostQuitMessage(3); });
    int result = -1, quitCode = -1;
    harness::RunResult r = desktop.run([&] {
        result = MessageBoxA(nullptr, "text", "caption", MB_OKCANCEL);
        MSG msg;
        // The box must leave the quit pending when it closes. If its loop used the message up,
        // this call would find no quit and go on waiting.
        EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
        quitCode = static_cast<int>(msg.wParam);
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(quitCode, 3);
}

TEST(MessageBox, JournalShowsTheCallAndNothingOfTheBoxsOwnWindow) {
    harness::MemoryDesktop desktop;
    desktop.user.clickButton("OK");
    harness::RunResult r = desktop.run([] {
        // Clearing the journal just before the call leaves only what MessageBoxA itself writes.
        // The null caption must appear as NULL, not as the title shown in its place.
        win32::session().journal().clear();
        return MessageBoxA(nullptr, "Error in looking for Browse file", nullptr, MB_ICONHAND);
    });
    EXPECT_TRUE(r.endedWith(IDOK)) << describe(r);
    EXPECT_EQ(r.journal, (std::vector<std::string>{"MessageBoxA(NULL, \"Error in looking for Browse file\", NULL, 0x10)"}));
}

TEST(MessageBox, ScreenshotOfTheErrorBox) {
    harness::MemoryDesktop desktop;
    bool saved = false;
    runBox(desktop, "Error in looking for Browse file", "Harnolt", MB_OK | MB_ICONHAND, [&](ScriptedUser& u) {
        u.expect([&](MemoryDisplay& d) {
             const auto* box = topBox(d);
             ASSERT_TRUE(box);
             // The picture has to be taken while the box is open. `saved` stays false if the box
             // isn't found or the file can't be written.
             saved = host::saveWindowPng(d, box->id, host::artifactPath("message_box_error.png"));
         }).pressKey(VK_RETURN);
    });
    EXPECT_TRUE(saved);
}

}  // namespace
