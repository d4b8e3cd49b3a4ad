#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dialog_layout_for_tests.h"
#include "removal_sequence.h"
#include "uninstaller_test_support.h"
#include "win32/session.h"
#include "win32/window_calls.h"

namespace uninstaller_test {
namespace {

using Lines = std::vector<std::string>;

// Searching backwards from position 0 can match only at the start of the line, so this is a prefix
// test that does not scan the rest.
bool startsWith(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

// Returns the first matching line and those after it, at most count in all. The count is cut to
// what is left, so a short journal gives a short list that fails the comparison instead of reading
// past the end; no match gives an empty list.
Lines linesFrom(const Lines& lines, const std::string& prefix, std::size_t count) {
    auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, prefix); });
    return {first, first + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, lines.end() - first))};
}

// Without a match this is the number of lines, so an absent line ranks after every present one.
std::ptrdiff_t position(const Lines& lines, const std::string& prefix) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, prefix); }) - lines.begin();
}

bool has(const Lines& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, prefix); });
}

TEST_F(UninstallerTest, InitialisesTheDialogInOrderBeforeItIsShown) {
    bool focusOnRestart = false, centred = false;
    std::string shownText;
    findDialogFirst();
    desktop.user.run([&](host::MemoryDisplay& display) {
        focusOnRestart = GetFocus() == windows.button;
        shownText = statusText();
        const auto* view = display.findVisible("HarnUninst");
        ASSERT_TRUE(view);
        const host::Point centre = view->info.rect.centre();
        // One pixel of slack on each axis absorbs the integer halving of odd sizes.
        centred = std::abs(centre.x - GetSystemMetrics(SM_CXSCREEN) / 2) <= 1 &&
                  std::abs(centre.y - GetSystemMetrics(SM_CYSCREEN) / 2) <= 1;
    });
    desktop.user.closeWindow();

    harness::RunResult r = run();

    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    const Lines lines = named(r.journal);
    // The arguments are the structure's size, two 32-bit fields or 8 bytes, and the mask of
    // control classes.
    EXPECT_EQ(linesFrom(lines, "InitCommonControlsEx(", 1), Lines{"InitCommonControlsEx({8, 0xFF})"});
    EXPECT_LT(position(lines, "InitCommonControlsEx("), position(lines, "DialogBoxIndirectParamA("))
            << "common controls are registered before the dialog exists";
    // The first exchange comes from the base class's OnInitDialog, while the status text is still
    // empty; the second shows the text set at the end. Message 128 sets the big icon (1), then the
    // small one (0). 1028 sets the bar's step to 20, and 1025 its range, with the maximum in the
    // high word: 0x640000 is 100 shifted left by 16.
    EXPECT_EQ(linesFrom(lines, "CWnd::UpdateData(FALSE)", 9),
              (Lines{"CWnd::UpdateData(FALSE)", "DDX_Text(FALSE, 1004, \"\")", "SendMessageA(dlg, 128, 1, icon)",
                     "SendMessageA(dlg, 128, 0, icon)", "SetTimer(dlg, 2, 100, NULL)", "SendMessageA(bar, 1028, 20, 0x0)",
                     "SendMessageA(bar, 1025, 0, 0x640000)", "CWnd::UpdateData(FALSE)",
                     "DDX_Text(FALSE, 1004, \"Files is removed...\")"}));
    EXPECT_TRUE(windows.icon) << "the icon was loaded and set";
    EXPECT_EQ(shownText, "Files is removed...");
    // OnInitDialog returns TRUE, which leaves the focus to the dialog manager; it picks the first
    // control with a tab stop, the button.
    EXPECT_TRUE(focusOnRestart);
    EXPECT_TRUE(centred);
    EXPECT_FALSE(has(lines, "KillTimer(")) << "closed before the timer: nothing removed";
}

// One way to leave the dialog: act queues the input, and restart tells whether it must go through
// OnOK, which asks for the restart, or through cancelling.
struct ButtonCase {
    const char* name;
    std::function<void(host::ScriptedUser&)> act;
    bool restart;
};

// Found by GoogleTest through the parameter's type, so a failure prints the case's name and not
// its bytes.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

// What the dialog does on the button, key or close box, from the end of the removal to the
// destruction of its windows.
// What "restart" calls before ExitWindowsEx: the process's shutdown privilege enabled, without
// which an NT-family Windows refuses the restart.
const Lines EnablingTheShutdownPrivilege{
        "GetCurrentProcess()", "OpenProcessToken(4294967295, 0x28)",
        "LookupPrivilegeValueA(NULL, \"SeShutdownPrivilege\")", "AdjustTokenPrivileges(token, 0, {19:2}, 0, NULL, NULL)",
        "CloseHandle(token)"};

// What the dialog does on the button, key or close box, from the end of the removal to the
// destruction of its windows.
Lines afterTheRemoval(const Lines& lines) {
    // OnTimer hands the message to the base class as its last step, so this line marks the end of
    // the removal. It is stepped over only if found, since the end iterator must not be advanced;
    // without it the result is empty.
    auto from = std::find(lines.begin(), lines.end(), "CWnd::Default(WM_TIMER)");
    if (from != lines.end()) ++from;
    return {from, std::find(from, lines.end(), "CWnd::Default(WM_NCDESTROY)")};
}

class UninstallerButtonsTest : public UninstallerTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(UninstallerButtonsTest, EndTheDialogAfterTheRemoval) {
    installFootprint();
    findDialogFirst();
    desktop.user.at(500);
    GetParam().act(desktop.user);

    harness::RunResult r = run();

    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    const Lines lines = named(r.journal);
    EXPECT_EQ(desktop.machine.restartRequests(), GetParam().restart ? std::vector<unsigned>{3} : std::vector<unsigned>{});
    // The restart is asked for first; then the saving exchange, and the dialog ends with IDOK.
    Lines restart = EnablingTheShutdownPrivilege;
    restart.insert(restart.end(), {"ExitWindowsEx(3, 0)", "CWnd::UpdateData(TRUE)",
                        std::string("DDX_Text(TRUE, 1004, \"") + UninstallCompleteText + "\")", "EndDialog(dlg, 1)"});
    EXPECT_EQ(afterTheRemoval(lines), GetParam().restart ? restart : Lines{"EndDialog(dlg, 2)"});
    EXPECT_FALSE(has(lines, "PostQuitMessage(")) << "no message loop after the dialog";
    EXPECT_EQ(desktop.display.windowCount(), 0u);
    EXPECT_FALSE(uninstallKeyThere());
}

INSTANTIATE_TEST_SUITE_P(
        Buttons, UninstallerButtonsTest,
        ::testing::Values(ButtonCase{"ClickRestart", [](host::ScriptedUser& u) { u.clickButton("restart"); }, true},
                          ButtonCase{"Enter", [](host::ScriptedUser& u) { u.pressKey(VK_RETURN); }, true},
                          ButtonCase{"Space", [](host::ScriptedUser& u) { u.pressKey(VK_SPACE); }, true},
                          ButtonCase{"Escape", [](host::ScriptedUser& u) { u.pressKey(VK_ESCAPE); }, false},
                          ButtonCase{"CloseBox", [](host::ScriptedUser& u) { u.closeWindow(); }, false}),
        [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

// The longer status text goes through the saving exchange, with its 50-character limit, too.
TEST_F(UninstallerTest, RestartAfterAnIncompleteRemovalSavesTheTextAndEnds) {
    installFootprint();
    desktop.machine.addFile("C:\\WINDOWS\\harnolt.exe", host::FileState::ReadOnly);
    findDialogFirst();
    desktop.user.at(500).clickButton("restart");

    harness::RunResult r = run();

    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(desktop.machine.restartRequests(), std::vector<unsigned>{3});
    Lines restart = EnablingTheShutdownPrivilege;
    restart.insert(restart.end(), {"ExitWindowsEx(3, 0)", "CWnd::UpdateData(TRUE)",
                                   std::string("DDX_Text(TRUE, 1004, \"") + UninstallIncompleteText + "\")",
                                   "EndDialog(dlg, 1)"});
    EXPECT_EQ(afterTheRemoval(named(r.journal)), restart);
    EXPECT_TRUE(fileThere("harnolt.exe"));
    EXPECT_EQ(desktop.display.windowCount(), 0u);
}

// The status text's limit is exactly 50 characters: restart saves a text of 50 and ends; one of
// 51 fails the exchange, and the dialog stays until it is closed.
class StatusTextLimitTest : public UninstallerTest {
protected:
    void showStatusOfLengthThenRestart(std::size_t length) {
        installFootprint();
        findDialogFirst();
        desktop.user.at(500)
                .run([this, length](host::MemoryDisplay&) { SetWindowTextA(windows.status, std::string(length, 'x').c_str()); })
                .clickButton("restart");
    }
};

TEST_F(StatusTextLimitTest, FiftyCharactersAreSavedAndTheDialogEnds) {
    showStatusOfLengthThenRestart(50);
    harness::RunResult r = run();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_TRUE(has(r.journal, "DDX_Text(TRUE, 1004, \"" + std::string(50, 'x') + "\")"));
    EXPECT_TRUE(has(named(r.journal), "EndDialog(dlg, 1)"));
}

TEST_F(StatusTextLimitTest, FiftyOneCharactersFailTheExchangeAndTheDialogStays) {
    showStatusOfLengthThenRestart(51);
    desktop.user.closeWindow();
    harness::RunResult r = run();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_FALSE(has(named(r.journal), "EndDialog(dlg, 1)"));
    EXPECT_TRUE(has(named(r.journal), "EndDialog(dlg, 2)")) << "closed by the user afterwards";
}

TEST_F(UninstallerTest, ARestartBeforeTheTimerEndsWithNothingRemoved) {
    installFootprint();
    // At 50 ms the timer has not fired. OnOK does not depend on the removal, so it still asks for
    // the restart and closes the dialog, and OnTimer never runs.
    desktop.user.at(50).clickButton("restart");

    harness::RunResult r = run();

    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(desktop.machine.restartRequests(), std::vector<unsigned>{3});
    EXPECT_FALSE(has(r.journal, "KillTimer(") || has(r.journal, "DeleteFileA("));
    EXPECT_TRUE(fileThere("harnolt.exe") && fileThere("harnuninst.exe") && uninstallKeyThere() && runValueThere());
}

TEST_F(UninstallerTest, ARestartPressedDuringTheRemovalIsHandledAfterIt) {
    installFootprint();
    findDialogFirst();
    // The click is made while the sequence runs: on the bar's first step.
    desktop.user.at(50).run([this](host::MemoryDisplay&) {
        // A window procedure must be a plain function pointer, so the lambda below cannot capture
        // anything and takes its state from these statics. Both are set again before the new
        // procedure is installed.
        static WNDPROC before;
        static host::ScriptedUser* user;
        user = &desktop.user;
        before = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(windows.progress, GWLP_WNDPROC));
        SetWindowLongPtrA(windows.progress, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              // The exchange clears the pointer as it clicks, so the later four
                              // steps do not click again. Each message still goes on to the bar's
                              // own procedure, without which the bar would not move.
                              if (m == PBM_STEPIT && user) std::exchange(user, nullptr)->clickButton("restart");
                              return CallWindowProcA(before, h, m, w, l);
                          }));
    });

    harness::RunResult r = run();

    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    const Lines lines = named(r.journal);
    auto exit = std::find(lines.begin(), lines.end(), "ExitWindowsEx(3, 0)");
    auto done = std::find(lines.begin(), lines.end(), "CWnd::OnTimer(2)");
    // Must hold before the order is compared: a missing restart would be the end iterator, and any
    // journaled timer line would come before that.
    ASSERT_NE(exit, lines.end());
    EXPECT_LT(done, exit);
    EXPECT_EQ(barPositions, (std::vector<int>{20, 40, 60, 80, 100}));
    // The saved text is already the complete one, which shows that the click waited until OnTimer
    // had replaced the status.
    EXPECT_EQ(*std::find_if(exit, lines.end(), [](auto& l) { return startsWith(l, "DDX_Text(TRUE"); }),
              std::string("DDX_Text(TRUE, 1004, \"") + UninstallCompleteText + "\")");
}

TEST_F(UninstallerTest, ADialogThatCannotBeMadeEndsTheProgramWithNothingRemoved) {
    installFootprint();

    harness::RunResult r = run(nullptr);

    // InitInstance ignores the result of DoModal and returns FALSE either way, so a dialog that
    // fails to open gives the same exit code as one that was closed.
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_FALSE(has(r.journal, "SetTimer(") || has(r.journal, "DeleteFileA(") || has(r.journal, "MessageBoxA("));
    EXPECT_TRUE(fileThere("harnolt.exe") && fileThere("harnuninst.exe") && uninstallKeyThere() && runValueThere());
}

// The application object has no name of its own; its one command, ID_HELP (57670, as the
// command arrives, whatever the name), reaches the class library's help from the dialog, which
// has no entry for it.
TEST_F(UninstallerTest, TheApplicationIsNamelessAndPassesHelpToTheClassLibrary) {
    constexpr WPARAM kHelpCommand = 57670;
    const char* appName = "not looked at";
    findDialogFirst();
    desktop.user.run([&](host::MemoryDisplay&) {
        appName = AfxGetApp()->m_pszAppName;
        win32::sendMessage(windows.dialog, WM_COMMAND, kHelpCommand);
    });
    desktop.user.closeWindow();

    harness::RunResult r = run();

    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(appName, nullptr);
    EXPECT_TRUE(has(r.journal, "CWinApp::OnHelp()"));
}

// A restart refused, by the machine or for want of the privilege, which the user need not hold:
// nothing is reported and the program ends all the same.
struct RefusalCase {
    const char* name;
    bool privilegeHeld;
    std::vector<unsigned> requestsReachingTheMachine;
};

class UninstallerRefusedRestartTest : public UninstallerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UninstallerRefusedRestartTest, IsNotReportedAndTheProgramEnds) {
    installFootprint();
    desktop.machine.setRestartGranted(false);
    desktop.machine.setShutdownPrivilegeHeld(GetParam().privilegeHeld);
    desktop.user.at(500).clickButton("restart");

    harness::RunResult r = run();

    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(desktop.machine.restartRequests(), GetParam().requestsReachingTheMachine);
    EXPECT_TRUE(has(r.journal, "ExitWindowsEx(3, 0)"));
    EXPECT_FALSE(has(r.journal, "MessageBoxA("));
    EXPECT_EQ(desktop.display.windowCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Refusals, UninstallerRefusedRestartTest,
                         ::testing::Values(RefusalCase{"ByTheMachine", true, {3}},
                                           RefusalCase{"ForWantOfThePrivilege", false, {}}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(UninstallerTest, PaintsByDefaultWhenShownNormally) {
    findDialogFirst();
    desktop.user.closeWindow();

    harness::RunResult r = run();

    // The window is not minimised, so OnPaint takes its other branch and leaves the painting to
    // the default procedure, with no BeginPaint of its own.
    EXPECT_EQ(linesFrom(named(r.journal), "IsIconic(", 2), (Lines{"IsIconic(dlg)", "CWnd::Default(WM_PAINT)"}));
}

// The controls lie where the template puts them at MS Sans Serif 8's base units, 6x13, which the
// stand-in's font keeps (under Wine the same template gives 6x12: UninstallerWineTest).
TEST_F(UninstallerTest, TheControlsLieWhereTheTemplatePutsThemInPixels) {
    std::vector<std::string> layout;
    findDialogFirst();
    desktop.user.run([&](host::MemoryDisplay&) {
        RECT client{};
        GetClientRect(windows.dialog, &client);
        layout.push_back("client " + std::to_string(client.right) + " " + std::to_string(client.bottom));
        for (HWND control : {windows.button, windows.status, windows.progress}) {
            RECT r{};
            GetWindowRect(control, &r);
            POINT corner{r.left, r.top};
            // GetWindowRect answers in screen coordinates, while the template places controls
            // relative to the client area. Only the corner needs converting; width and height are
            // differences and stay the same.
            ScreenToClient(windows.dialog, &corner);
            layout.push_back(std::to_string(GetDlgCtrlID(control)) + " " + std::to_string(corner.x) + " " +
                             std::to_string(corner.y) + " " + std::to_string(r.right - r.left) + " " +
                             std::to_string(r.bottom - r.top));
        }
    });
    desktop.user.closeWindow();

    EXPECT_TRUE(run().endedWith(0));
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height. The button's corner at (128, 64) thus lies at 128 * 6 / 4 = 192 and 64 * 13 / 8
    // = 104 pixels.
    EXPECT_EQ(layout, uninstaller_layout::layoutInPixels(6, 13));
}

// A client size and the icon corner expected for it. Width 160 gives 129 / 2 = 64 and height 48
// gives 17 / 2 = 8. Width 20 gives -11 / 2 = -5, and an empty area -31 / 2 = -15, where rounding
// down would give -6 and -16.
struct MinimisedCase {
    int clientWidth, clientHeight, x, y;
};

void PrintTo(const MinimisedCase& c, std::ostream* os) { *os << c.clientWidth << "x" << c.clientHeight; }

class UninstallerPaintTest : public UninstallerTest, public ::testing::WithParamInterface<MinimisedCase> {};

// The icon sits at ((w - 32 + 1) / 2, (h - 32 + 1) / 2), the division truncating toward zero.
TEST_P(UninstallerPaintTest, DrawsTheIconInTheMiddleOfTheClientArea) {
    const MinimisedCase c = GetParam();
    HCURSOR dragIcon{};
    findDialogFirst();
    desktop.user.run([&](host::MemoryDisplay&) {
        win32::Window* w = win32::windowOf(windows.dialog);
        const win32::FrameInsets f = win32::frameInsets(w->style, w->exStyle);
        // MoveWindow takes the outer size, so the frame's insets are added to leave exactly the
        // client area of the case.
        MoveWindow(windows.dialog, 10, 10, c.clientWidth + f.left + f.right, c.clientHeight + f.top + f.bottom, FALSE);
        // Drops the lines of the normal painting, so that the first IsIconic found later belongs
        // to the minimised dialog.
        win32::session().journal().clear();
        ShowWindow(windows.dialog, SW_MINIMIZE);
    });
    // Later than at once, so that the minimised dialog is painted before this.
    desktop.user.at(1).run([&](host::MemoryDisplay&) {
        // Another frame icon, so that the default answer would differ from AppIcon.
        win32::sendMessage(windows.dialog, WM_SETICON, ICON_BIG, static_cast<LPARAM>(LoadIconA(nullptr, IDI_WINLOGO).value));
        // OnQueryDragIcon must answer with AppIcon, even though the frame's big icon has just been
        // replaced.
        dragIcon = HCURSOR(static_cast<std::uint32_t>(win32::sendMessage(windows.dialog, WM_QUERYDRAGICON)));
    });
    desktop.user.at(500).closeWindow();

    harness::RunResult r = run();

    const Lines paint = linesFrom(named(r.journal), "IsIconic(", 8);
    // Fatal, because the lines are picked by fixed index below. The eight are one pass through
    // OnPaint's minimised branch, from IsIconic to EndPaint.
    ASSERT_EQ(paint.size(), 8u);
    EXPECT_EQ(paint[0], "IsIconic(dlg)");
    EXPECT_TRUE(startsWith(paint[1], "BeginPaint(dlg"));
    EXPECT_EQ(Lines(paint.begin() + 3, paint.begin() + 6),
              (Lines{"GetSystemMetrics(11)", "GetSystemMetrics(12)", "GetClientRect(dlg)"}));
    const std::string draw = paint[6];
    // The device context is the first argument: 9 is the length of "DrawIcon(", and the text runs
    // up to the first comma.
    const std::string hdc = draw.substr(9, draw.find(',') - 9);
    // Message 39 is WM_ICONERASEBKGND. It must carry the same device context as the drawing and
    // come before it, or the erased background would cover the icon.
    EXPECT_EQ(paint[2], "SendMessageA(dlg, 39, " + hdc + ", 0x0)");
    const std::string position = ", " + std::to_string(c.x) + ", " + std::to_string(c.y) + ", icon)";
    EXPECT_TRUE(startsWith(draw, "DrawIcon(") && draw.ends_with(position)) << draw;
    // The paint context's destructor makes this call when the branch ends, so it follows the
    // drawing.
    EXPECT_TRUE(startsWith(paint[7], "EndPaint(dlg"));
    EXPECT_EQ(dragIcon, windows.icon);
}

// The narrow and empty client areas put the icon left of and above the corner: there the
// truncating division differs from rounding down.
INSTANTIATE_TEST_SUITE_P(Sizes, UninstallerPaintTest,
                         ::testing::Values(MinimisedCase{160, 48, 64, 8}, MinimisedCase{20, 41, -5, 5},
                                           MinimisedCase{0, 0, -15, -15}),
                         [](const ::testing::TestParamInfo<MinimisedCase>& info) {
                             // Gives names such as Client160x48. They are built from the client
                             // size alone, which must therefore differ between cases.
                             return "Client" + std::to_string(info.param.clientWidth) + "x" +
                                    std::to_string(info.param.clientHeight);
                         });

}  // namespace
}  // namespace uninstaller_test
