#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testing/run_harness.h"
#include "win32/device_context.h"
#include "win32/dialogs/template_builder_test_util.h"
#include "win32/resource_module.h"
#include "win32/session.h"
#include "win32/testdata/sample_ids.h"
#include "win32/window_calls.h"

namespace dialog_tests {
namespace {

using harness::RunResult;

// What the test's dialog procedure does besides ending on IDOK and IDCANCEL.
std::function<void(HWND)> onInit;
// Low words of the WM_COMMAND messages sampleProc received, in order. Cleared once per test, so
// several dialogs in one test add to the same list.
std::vector<int> commands;

// Each command is recorded before the dialog may end, so the list also shows commands that did not
// end it. The button's id becomes the dialog's result. TRUE for WM_INITDIALOG leaves the first
// focus to the dialog code instead of claiming that the hook has set it.
INT_PTR CALLBACK sampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        if (onInit) onInit(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// The progress class is registered first because the sample template holds a progress bar, and a
// control of an unknown class makes the whole dialog fail. Blocks until the dialog ends and
// returns its result.
INT_PTR runSample(const TemplateBuilder& t, HWND owner = nullptr) {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    auto bytes = t.bytes();
    return DialogBoxIndirectParamA(nullptr, asTemplate(bytes), owner, sampleProc, 0);
}

// The control must exist, since r gets its values from GetWindowRect alone. ScreenToClient
// converts one point at a time, so both corners are mapped separately.
RECT rectInDialog(HWND dialog, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
    ScreenToClient(dialog, &topLeft);
    ScreenToClient(dialog, &bottomRight);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// Each test gets a new fixture and with it a new desktop, but onInit and commands outlive both.
// The hook is dropped in TearDown as well, so that no lambda with its captures stays behind after
// its test.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        onInit = nullptr;
        commands.clear();
    }
    void TearDown() override { onInit = nullptr; }

    harness::MemoryDesktop desktop;
};

TEST_F(DialogTest, TemplateControlsAreCreatedInOrderWithPixelPlacesAndTheDialogCentred) {
    struct Expected {
        int id;
        const char* className;
        const char* text;
        RECT rect;  // dialog client coordinates; MS Sans Serif 8: 6x13 pixels per 4x8 units
    };
    // Right and bottom are edges, not sizes: the restart button runs from 194 to 269, which is 75
    // pixels, and from 120 to 143, which is 23.
    const std::vector<Expected> expected{
        {kNoteId, "static", "Removing the program from this computer...", {11, 11, 269, 24}},
        {kProgressId, "msctls_progress32", "", {11, 39, 269, 59}},
        {IDOK, "button", "restart", {194, 120, 269, 143}},
        {IDCANCEL, "button", "Cancel", {108, 120, 183, 143}},
    };
    RunResult r = desktop.run([&]() -> int {
        INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&icc);
        auto bytes = sampleDialog().bytes();
        // The modeless call returns once the dialog is built, so the windows can be examined here
        // without a message loop or queued input.
        HWND dialog = CreateDialogIndirectParamA(nullptr, asTemplate(bytes), nullptr, sampleProc, 0);
        EXPECT_TRUE(dialog);
        auto& table = win32::windowTable();
        std::vector<int> ids;
        // GetNextDlgTabItem walks this same children list, so the order checked here is also the
        // tab order.
        for (HWND child : table.find(dialog)->children) ids.push_back(GetDlgCtrlID(child));
        EXPECT_EQ(ids, (std::vector<int>{kNoteId, kProgressId, IDOK, IDCANCEL}));
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.id);
            HWND item = GetDlgItem(dialog, e.id);
            // The lambda returns an int, and the ASSERT macros return nothing, so a missing
            // control is reported by hand and skipped before its handle is used.
            if (!item) {
                ADD_FAILURE() << "no control";
                continue;
            }
            EXPECT_EQ(table.find(item)->className, e.className);
            char text[64];
            GetWindowTextA(item, text, sizeof text);
            EXPECT_STREQ(text, e.text);
            RECT got = rectInDialog(dialog, e.id);
            // RECT has no equality operator; as vectors the four edges compare at once and are
            // printed when they differ.
            EXPECT_EQ((std::vector<LONG>{got.left, got.top, got.right, got.bottom}),
                      (std::vector<LONG>{e.rect.left, e.rect.top, e.rect.right, e.rect.bottom}));
        }
        RECT client, window;
        GetClientRect(dialog, &client);
        // Centring rounds down: (1024 - 285) / 2 = 369.5 gives 369, and (768 - 179) / 2 = 294.5
        // gives 294. The far corner is then 369 + 285 = 654 and 294 + 179 = 473.
        GetWindowRect(dialog, &window);
        EXPECT_EQ(client.right, 279);
        EXPECT_EQ(client.bottom, 154);
        // 279 + 2 * 3 wide, 154 + 22 + 3 high, in the middle of the 1024x768 screen.
        EXPECT_EQ((std::vector<LONG>{window.left, window.top, window.right, window.bottom}),
                  (std::vector<LONG>{369, 294, 654, 473}));
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));  // WM_INITDIALOG said TRUE
        // The display keeps its own record of the window under the handle's value. This dialog has
        // no owner, so it is expected to have a taskbar button.
        const auto* view = desktop.display.window(dialog.value);
        EXPECT_TRUE(view && view->info.taskbarButton);
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

TEST_F(DialogTest, PlacedRelativeToTheOwnersClientAreaUnlessCentred) {
    RunResult r = desktop.run([] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Owner";
        RegisterClassA(&wc);
        HWND owner = CreateWindowExA(0, "Owner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 400, 300,
                                     nullptr, nullptr, nullptr, nullptr);
        INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&icc);
        auto placed = sampleDialog(10, 20).bytes();
        HWND dialog = CreateDialogIndirectParamA(nullptr, asTemplate(placed), owner, sampleProc, 0);
        // The client origin is compared, not the window's corner: the template's position lands on
        // the client area, with the frame outside it.
        POINT client{0, 0};
        ClientToScreen(dialog, &client);
        // The owner's client starts at (103, 72); the template's 10,20 are 15,33 pixels.
        EXPECT_EQ(client.x, 103 + 15);
        // 20 * 13 / 8 = 32.5, which rounds up to 33.
        EXPECT_EQ(client.y, 72 + 33);
        EXPECT_EQ(GetParent(dialog), owner);
        // With DS_CENTER neither the 10,20 of the template nor the owner's place counts: the
        // dialog lands at 369,294, as the one without owner does.
        auto centred = sampleDialog(10, 20, DS_CENTER).bytes();
        HWND middle = CreateDialogIndirectParamA(nullptr, asTemplate(centred), owner, sampleProc, 0);
        RECT window;
        GetWindowRect(middle, &window);
        EXPECT_EQ(window.left, 369);
        EXPECT_EQ(window.top, 294);
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

struct KeyCase {
    const char* name;
    std::function<void(host::ScriptedUser&)> act;
    int expected;
    bool okDisabled = false;
    friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

class DialogKeyboard : public DialogTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeyboard, EndsWithTheButtonTheUserChose) {
    const KeyCase& c = GetParam();
    c.act(desktop.user);
    bool okDisabled = c.okDisabled;
    RunResult r = desktop.run([okDisabled] {
        // The hook runs inside WM_INITDIALOG, before the modal loop reads the first key, so the
        // button is already disabled when the queued input arrives.
        if (okDisabled) onInit = [](HWND dialog) { EnableWindow(GetDlgItem(dialog, IDOK), FALSE); };
        return int(runSample(sampleDialog()));
    });
    EXPECT_TRUE(r.endedWith(c.expected)) << describe(r);
}

// The dialog has two tab stops, IDOK at index 0 with the first focus and IDCANCEL at 1. Tab goes
// to (0 + 1) % 2 = 1, a second Tab to (1 + 1) % 2 = 0, and Shift+Tab from the start to (0 + 2 - 1)
// % 2 = 1. The row names become part of the test names, so they must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyboard,
    ::testing::Values(
        KeyCase{"EnterPressesTheDefaultButton", [](auto& u) { u.pressKey(VK_RETURN); }, IDOK},
        KeyCase{"EscCancels", [](auto& u) { u.pressKey(VK_ESCAPE); }, IDCANCEL},
        KeyCase{"CloseBoxCancels", [](auto& u) { u.clickLabel("Close", 1, "closebox"); }, IDCANCEL},
        KeyCase{"CloseRequestCancels", [](auto& u) { u.closeWindow(); }, IDCANCEL},
        KeyCase{"TabMovesToCancelAndEnterPressesIt", [](auto& u) { u.pressKey(VK_TAB).pressKey(VK_RETURN); }, IDCANCEL},
        KeyCase{"TabWrapsAroundToRestart", [](auto& u) { u.pressKey(VK_TAB).pressKey(VK_TAB).pressKey(VK_SPACE); }, IDOK},
        KeyCase{"ShiftTabGoesBack", [](auto& u) { u.pressKey(VK_TAB, host::ModShift).pressKey(VK_SPACE); }, IDCANCEL},
        KeyCase{"SpacePressesTheFocusedButton", [](auto& u) { u.pressKey(VK_SPACE); }, IDOK},
        // With the focus on a button Enter presses that button, so the focus goes to the dialog
        // itself first; Esc must then still find the dialog there.
        KeyCase{"EnterDoesNothingWhileTheDefaultIsDisabled",
                [](auto& u) {
                    // Enter now asks DM_GETDEFID, gets IDOK, and pressId sends nothing because
                    // that button is disabled. Esc then presses the enabled Cancel. Had Enter
                    // worked, the result would be IDOK instead.
                    u.run([](auto&) { SetFocus(GetActiveWindow()); }, "focus the dialog itself")
                            .pressKey(VK_RETURN)
                            .pressKey(VK_ESCAPE);
                },
                IDCANCEL, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, UserClicksTheButtonsThatPresentPublished) {
    desktop.user.expect([](host::MemoryDisplay& d) {
        auto note = d.findLabel("Removing the program from this computer...", "static");
        ASSERT_TRUE(note);
        auto restart = d.findLabel("restart", "button");
        ASSERT_TRUE(restart);
        EXPECT_TRUE(restart->focused);
        EXPECT_EQ(restart->rect.width(), 75);
        EXPECT_EQ(restart->rect.height(), 23);
    });
    // Pressed on Cancel but released outside it: no click.
    desktop.user.run([](host::MemoryDisplay& d) {
        host::Point on = d.findLabel("Cancel", "button")->rect.centre();
        d.queueInput(host::InputEvent::buttonDown(1, on));
        d.queueInput(host::InputEvent::pointerMove({on.x, on.y + 100}));
        d.queueInput(host::InputEvent::buttonUp(1, {on.x, on.y + 100}));
    });
    desktop.user.clickButton("restart");
    RunResult r = desktop.run([] { return int(runSample(sampleDialog())); });
    EXPECT_TRUE(r.endedWith(IDOK)) << describe(r);
    EXPECT_EQ(commands, std::vector<int>{IDOK});
}

// Messages the owner window saw during the modal loop.
std::vector<std::string> ownerLog;

// Logs each timer tick and user message with the owner's enabled state at that moment, then ends
// the dialog from outside its own procedure. GWLP_USERDATA must hold the dialog's handle by then;
// the test's onInit stores it.
LRESULT CALLBACK ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER || message == WM_USER) {
        ownerLog.push_back((message == WM_TIMER ? "timer " : "user ") + std::to_string(wParam) +
                           (IsWindowEnabled(hwnd) ? " enabled" : " disabled"));
        // The size counts both kinds of entry. With one WM_USER and two ticks logged, the second
        // tick is the third entry and ends the dialog.
        if (message == WM_TIMER && ownerLog.size() == 3) {
            KillTimer(hwnd, wParam);
            // 42 is no button id, so this result can be told apart from one that sampleProc gave.
            EndDialog(HWND(static_cast<std::uint32_t>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))), 42);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND makeOwner() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "ModalOwner";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "ModalOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                           nullptr, nullptr, nullptr);
}

TEST_F(DialogTest, ModalLoopKeepsOtherWindowsMessagesAndTimersGoingWithTheOwnerDisabled) {
    ownerLog.clear();
    RunResult r = desktop.run([] {
        HWND owner = makeOwner();
        // Without a callback the ticks come to ownerProc as WM_TIMER. The timer starts before the
        // dialog exists, so it is the modal loop that has to dispatch them.
        SetTimer(owner, 7, 100, nullptr);
        onInit = [owner](HWND dialog) {
            SetWindowLongPtrA(owner, GWLP_USERDATA, LONG_PTR(dialog.value));
            // Posted, not sent: it waits in the queue until the modal loop runs, by which time the
            // owner must be disabled.
            PostMessageA(owner, WM_USER, 1, 0);
        };
        INT_PTR result = runSample(sampleDialog(), owner);
        // The owner must be usable again when the call returns, not at some later message.
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(win32::windowTable().topLevel().size(), 1u);  // the dialog is gone
        return int(result);
    });
    EXPECT_TRUE(r.endedWith(42)) << describe(r);
    EXPECT_EQ(ownerLog, (std::vector<std::string>{"user 1 disabled", "timer 7 disabled", "timer 7 disabled"}));
}

TEST_F(DialogTest, QuitMessageEndsTheModalLoopAndIsPostedAgain) {
    RunResult r = desktop.run([] {
        // The quit is requested during WM_INITDIALOG, so the modal loop meets it without any user
        // input or EndDialog.
        onInit = [](HWND) { PostQuitMessage(5); };
        INT_PTR result = runSample(sampleDialog());
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(win32::windowTable().topLevel().empty());
        MSG msg;
        // GetMessageA returns FALSE only for WM_QUIT, so this shows the quit reached the outer
        // loop too, with its code 5 still in wParam.
        EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
        return int(msg.wParam);
    });
    EXPECT_TRUE(r.endedWith(5)) << describe(r);
}

// The pixels of 4x8 dialog units in a dialog of this template font (no face: no DS_SETFONT).
std::pair<LONG, LONG> baseUnitsOf(const std::string& face, WORD points) {
    // The template has no controls, so no common control class needs registering first.
    TemplateBuilder t(WS_POPUP | WS_CAPTION, 0, 0, 100, 50, "Units", face, points);
    auto bytes = t.bytes();
    HWND dialog = CreateDialogIndirectParamA(nullptr, asTemplate(bytes), nullptr, sampleProc, 0);
    // A 4x8 unit rectangle maps to 4 * baseX / 4 by 8 * baseY / 8 pixels, so right and bottom are
    // the base units themselves, with no rounding.
    RECT r{0, 0, 4, 8};
    EXPECT_TRUE(MapDialogRect(dialog, &r)) << face;
    DestroyWindow(dialog);
    return {r.right, r.bottom};
}

TEST_F(DialogTest, BaseUnitsAreTheTemplateFontsOwnMetrics) {
    using Units = std::pair<LONG, LONG>;
    RunResult r = desktop.run([] {
        // The template font of both programs: its stand-in measures as the classic 6x13.
        EXPECT_EQ(baseUnitsOf("MS Sans Serif", 8), Units(6, 13));
        // A face name in lower case must find the same metrics.
        EXPECT_EQ(baseUnitsOf("ms shell dlg", 8), Units(6, 13));
        EXPECT_EQ(baseUnitsOf("", 0), Units(8, 16)) << "the system font";
        // A larger size is measured too, not given the 8-point pair.
        win32::paint::FontRequest large{"MS Sans Serif", win32::paint::pointsToPixels(12), false};
        Units units = baseUnitsOf("MS Sans Serif", 12);
        // The expected pair comes from the font cache itself, so the check does not depend on what
        // this size measures. The next one makes sure it is not the 8-point height.
        EXPECT_EQ(units, Units(win32::fontCache().averageCharWidth(large), win32::fontCache().lineMetrics(large).height));
        EXPECT_GT(units.second, 13);
        // Rounding is MulDiv's, half away from zero: a negative place mirrors a positive one.
        TemplateBuilder t(WS_POPUP | WS_CAPTION, 0, 0, 100, 50, "Units", "MS Sans Serif", 8);
        auto bytes = t.bytes();
        HWND dialog = CreateDialogIndirectParamA(nullptr, asTemplate(bytes), nullptr, sampleProc, 0);
        // Horizontally 3 * 6 / 4 = 4.5 gives 5 and -4.5 gives -5; cutting off would give 4 and -4,
        // and rounding halves upwards 5 and -4. Vertically 5 * 13 / 8 = 8.125 gives 8, and -5
        // gives -8.
        RECT mirrored{-3, -5, 3, 5};
        MapDialogRect(dialog, &mirrored);
        EXPECT_EQ(mirrored.left, -mirrored.right);
        EXPECT_EQ(mirrored.top, -mirrored.bottom);
        EXPECT_EQ(mirrored.right, 5) << "18/4 rounds up";
        DestroyWindow(dialog);
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

// A dialog's data is its window's from its first message to its last. A window of the dialog
// class that the dialog procedure makes at its first message is a plain one, as one made at any
// other time.
TEST_F(DialogTest, DialogDataBelongsToItsWindowFromCreationToDestruction) {
    static HWND madeMeanwhile;
    madeMeanwhile = nullptr;
    RunResult r = desktop.run([] {
        auto plainWindow = [] {
            return CreateWindowExA(0, "#32770", "plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        };
        auto unitsOf = [](HWND window) {
            RECT r{0, 0, 4, 8};
            return MapDialogRect(window, &r) ? std::pair<LONG, LONG>{r.right, r.bottom} : std::pair<LONG, LONG>{-1, -1};
        };
        HWND outside = plainWindow();
        TemplateBuilder t(WS_POPUP | WS_CAPTION, 0, 0, 100, 50, "Large", "MS Sans Serif", 12);
        auto bytes = t.bytes();
        DLGPROC makesAWindow = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
            if (message == WM_SETFONT && !madeMeanwhile)
                madeMeanwhile = CreateWindowExA(0, "#32770", "meanwhile", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                                nullptr, nullptr);
            return FALSE;
        };
        HWND dialog = CreateDialogIndirectParamA(nullptr, asTemplate(bytes), nullptr, makesAWindow, 0);
        EXPECT_TRUE(dialog && madeMeanwhile);
        EXPECT_GT(unitsOf(dialog).second, 13) << "the template's 12-point font";
        EXPECT_EQ(unitsOf(madeMeanwhile), unitsOf(outside)) << "nothing of the dialog being made";

        EXPECT_TRUE(EndDialog(dialog, 7));
        DestroyWindow(dialog);
        EXPECT_EQ(unitsOf(dialog).first, -1) << "no data once the window is gone";
        EXPECT_FALSE(EndDialog(dialog, 7));
        DestroyWindow(madeMeanwhile);
        DestroyWindow(outside);

        // A window class of the program's takes the template's data once its window is made.
        WNDCLASSA own{};
        own.lpfnWndProc = DefDlgProcA;
        own.cbWndExtra = DLGWINDOWEXTRA;
        own.lpszClassName = "OwnDialog";
        RegisterClassA(&own);
        auto ownBytes = TemplateBuilder(t).windowClass("OwnDialog").bytes();
        HWND ownDialog = CreateDialogIndirectParamA(nullptr, asTemplate(ownBytes), nullptr, sampleProc, 0);
        HWND sameTemplate = CreateDialogIndirectParamA(nullptr, asTemplate(bytes), nullptr, sampleProc, 0);
        EXPECT_EQ(unitsOf(ownDialog), unitsOf(sameTemplate));
        EXPECT_TRUE(EndDialog(ownDialog, 7));
        DestroyWindow(ownDialog);
        DestroyWindow(sameTemplate);
        EXPECT_FALSE(EndDialog(ownDialog, 7));
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

// From creation to its first timer a dialog's procedure sees what the platform sends it: no
// WM_NCCREATE or WM_CREATE (it is attached once the window is made), the template's WM_SETFONT,
// WM_INITDIALOG, then the activation as it shows; at the first WM_TIMER it is the foreground
// window. The same for either form of template, shown by the template's WS_VISIBLE or by the
// dialog box.
std::vector<std::string> sequence;
bool foregroundAtTimer;

INT_PTR CALLBACK recordingProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    const char* name = nullptr;
    switch (message) {
        case WM_NCCREATE: name = "WM_NCCREATE"; break;
        case WM_CREATE: name = "WM_CREATE"; break;
        case WM_SETFONT: name = "WM_SETFONT"; break;
        case WM_INITDIALOG: name = "WM_INITDIALOG"; break;
        case WM_ACTIVATEAPP: name = "WM_ACTIVATEAPP"; break;
        case WM_NCACTIVATE: name = "WM_NCACTIVATE"; break;
        case WM_ACTIVATE: name = "WM_ACTIVATE"; break;
        case WM_SHOWWINDOW: name = "WM_SHOWWINDOW"; break;
        case DM_GETDEFID: name = "DM_GETDEFID"; break;
        case WM_TIMER: name = "WM_TIMER"; break;
    }
    if (name && (sequence.empty() || sequence.back() != name) && (sequence.empty() || sequence.back() != "WM_TIMER"))
        sequence.push_back(name);
    if (message == WM_INITDIALOG) SetTimer(dialog, 1, 10, nullptr);
    if (message == WM_TIMER) {
        KillTimer(dialog, 1);
        foregroundAtTimer = GetForegroundWindow() == dialog;
        EndDialog(dialog, 42);
    }
    return message == WM_INITDIALOG;
}

TEST_F(DialogTest, TheProcedureSeesSetFontInitDialogThenTheActivationAndIsForegroundAtItsFirstTimer) {
    TemplateBuilder hidden(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 10, 10, 120, 60, "Hidden");
    hidden.add({kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 35, 35, 50, 14});
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"visible, extended", sampleDialog().bytes()}, {"visible, plain", sampleDialog().plainBytes()},
                 {"hidden, extended", hidden.bytes()}, {"hidden, plain", hidden.plainBytes()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sequence.clear();
        foregroundAtTimer = false;
        harness::MemoryDesktop fresh;
        RunResult r = fresh.run([&] {
            InitCommonControls();
            return int(DialogBoxIndirectParamA(nullptr, asTemplate(c.bytes), nullptr, recordingProc, 0));
        });
        EXPECT_TRUE(r.endedWith(42)) << describe(r);
        EXPECT_EQ(sequence, (std::vector<std::string>{"WM_SETFONT", "WM_INITDIALOG", "WM_ACTIVATEAPP", "WM_NCACTIVATE",
                                                      "WM_ACTIVATE", "WM_SHOWWINDOW", "WM_TIMER"}));
        EXPECT_TRUE(foregroundAtTimer);
    }
}

TEST_F(DialogTest, DialogThatCannotBeMadeReturnsMinusOne) {
    RunResult r = desktop.run([] {
        // No InitCommonControls: the progress bar's class is unknown, so the whole dialog fails.
        auto bytes = sampleDialog().bytes();
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, asTemplate(bytes), nullptr, sampleProc, 0), -1);
        // A plain template whose control names a class nobody registered.
        TemplateBuilder unknown(WS_POPUP, 0, 0, 50, 20, "Unknown");
        unknown.add({std::string("NoSuchClass"), "", 7, WS_VISIBLE, 0, 0, 10, 10});
        auto plain = unknown.plainBytes();
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, asTemplate(plain), nullptr, sampleProc, 0), -1);
        EXPECT_EQ(DialogBoxParamA(nullptr, "NOSUCHDIALOG", nullptr, sampleProc, 0), -1);
        EXPECT_TRUE(win32::windowTable().topLevel().empty());
        return 0;
    });
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

TEST_F(DialogTest, DialogFromTheResourceScriptKeepsItsDisabledCancel) {
    // sample.rc: IDD_SAMPLE at 10,20 without owner, OK default, Cancel disabled.
    desktop.user.pressKey(VK_ESCAPE).closeWindow().pressKey(VK_RETURN);
    RunResult r = desktop.run(
        [] {
            InitCommonControls();
            onInit = [](HWND dialog) {
                char text[16];
                GetDlgItemTextA(dialog, IDC_NOTE, text, sizeof text);
                EXPECT_STREQ(text, "Odd");
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
                POINT client{0, 0};
                ClientToScreen(dialog, &client);
                EXPECT_EQ(client.x, 15);
                EXPECT_EQ(client.y, 33);
                SetDlgItemTextA(dialog, IDC_NOTE, "Even");
                // A control that is not there: SetWindowTextA's error for no window.
                SetLastError(0);
                EXPECT_FALSE(SetDlgItemTextA(dialog, 4321, "x"));
                EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
            };
            return int(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_SAMPLE), nullptr, sampleProc, 0));
        },
        &harnoltResources());
    EXPECT_TRUE(r.endedWith(IDOK)) << describe(r);
    EXPECT_EQ(commands, std::vector<int>{IDOK});  // Esc and the close request did nothing
    std::vector<std::string> calls;
    for (const auto& line : r.journal)
        if (line.starts_with("DialogBoxParamA") || line.starts_with("SetDlgItemTextA") || line.starts_with("EndDialog"))
            calls.push_back(line.substr(0, line.find('(')));
    EXPECT_EQ(calls, (std::vector<std::string>{"DialogBoxParamA", "SetDlgItemTextA", "SetDlgItemTextA", "EndDialog"}));
}

}  // namespace
}  // namespace dialog_tests
