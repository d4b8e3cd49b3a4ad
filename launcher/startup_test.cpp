#include <cstring>

#include "launcher_fixture.h"

namespace launcher_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

using StartupTest = LauncherTest;

// The foreign window carries exactly the class and title the launcher searches for, so the run
// ends by itself and needs no queued steps.
TEST_F(StartupTest, RunningLauncherEndsTheStartBeforeAnythingIsMade) {
    desktop.display.addForeignWindow("Tform1", "Harnolt");
    harness::RunResult r = runLauncher();
    EXPECT_TRUE(r.endedWith(0) && r.end == harness::RunResult::End::Returned) << describe(r);
    EXPECT_THAT(r.journal, ElementsAre(R"(FindWindowA("Tform1", "Harnolt"))"));
    // The foreign window added above is not part of this count, so zero means the launcher made no
    // window of its own, not even a hidden one.
    EXPECT_EQ(desktop.display.windowCount(), 0u);
    EXPECT_THAT(desktop.display.trayIcons(), IsEmpty());
}

// What a setup program does to a running launcher before it replaces its file.
TEST_F(StartupTest, ACloseRequestToTheFormEndsTheLauncherAsItsFormCloses) {
    user.run([this](host::MemoryDisplay&) { PostMessageA(formWindow(), WM_CLOSE, 0, 0); }, "WM_CLOSE to form1");
    harness::RunResult r = runLauncher();
    EXPECT_TRUE(r.endedWith(0) && r.end == harness::RunResult::End::Returned) << describe(r);
    EXPECT_THAT(only(r.journal, {"TCustomForm.Close", "PostQuitMessage"}),
                ElementsAre("TCustomForm.Close()", "PostQuitMessage(0)"));
}

TEST_F(StartupTest, WindowOfAnotherClassOrTitleDoesNotStopTheStart) {
    // Near misses on either side: a longer title, a longer class in other letter case, and the
    // right class with an empty title.
    const std::pair<const char*, const char*> others[] = {{"Tform1", "Harnolt2"}, {"TForm1x", "Harnolt"}, {"Tform1", ""}};
    for (auto [className, title] : others) {
        harness::MemoryDesktop other;
        other.machine.seedRegistry(commandKeyWith("@=\"C:\\\\b.exe\""));
        other.display.addForeignWindow(className, title);
        other.user.expect([](host::MemoryDisplay& d) { EXPECT_EQ(d.trayIcons().size(), 1u); });
        other.user.pressTrayIcon(1, {10, 10}).chooseMenuItem("&Close");
        harness::RunResult r = other.run(runEntry, &harnoltResources());
        EXPECT_TRUE(r.endedWith(0)) << className << "/" << title << ": " << describe(r);
    }
}

TEST_F(StartupTest, FormCreateMakesItsCallsInOrderAndEnables) {
    // Set by the callback during the run and read after it, since the journal patterns below need
    // a handle that does not exist yet.
    HWND form;
    user.expect([&](host::MemoryDisplay& d) {
        form = formWindow();
        EXPECT_TRUE(form1->LaunchEnabled);
        EXPECT_STREQ(form1->BrowserPath, kBrowser);
        const NOTIFYICONDATAA& t = form1->TrayIconData;
        // Six 4-byte fields and the 64-byte tip make 6 * 4 + 64 = 88, the structure's 32-bit
        // layout with the short tip.
        EXPECT_EQ(t.cbSize, 88u);
        EXPECT_EQ(t.hWnd, form);
        EXPECT_EQ(t.uID, 1u);
        // NIF_MESSAGE, NIF_ICON and NIF_TIP together: 1 + 2 + 4.
        EXPECT_EQ(t.uFlags, 7u);
        EXPECT_EQ(t.uCallbackMessage, 1125u);
        EXPECT_TRUE(t.hIcon);
        char tip[64] = "Harnolt";
        // Compares all 64 bytes, where a string comparison would stop at the first NUL and miss
        // leftovers behind it.
        EXPECT_EQ(std::memcmp(t.szTip, tip, sizeof tip), 0) << "the tip is NUL-padded to 64 bytes";
        // Nothing but the tray icon shows: the form's window is there, hidden.
        EXPECT_THAT(d.visibleWindows(), IsEmpty());
        const auto* view = d.window(form.value);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->info.className, "Tform1");
        EXPECT_EQ(view->info.title, "Harnolt");
        EXPECT_FALSE(view->info.taskbarButton);
        ASSERT_EQ(d.trayIcons().size(), 1u);
        EXPECT_EQ(d.trayIcons()[0].icon.tip, "Harnolt");
        ASSERT_FALSE(d.trayIcons()[0].icon.images.empty());
        EXPECT_GT(d.trayIcons()[0].icon.images.front().width, 0);
        EXPECT_TRUE(d.hotKeyGrabbed(host::ModControl, VK_F12));
    });
    closeFromMenu();
    harness::RunResult r = runLauncher();
    ASSERT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(r.journal.front(), R"(FindWindowA("Tform1", "Harnolt"))");
    const std::string h = std::to_string(form.value);
    // only() narrows the journal to the named calls: others may come between them, but a
    // MessageBoxA would be an extra entry and fail the match. The registry value is queried twice,
    // first with NULL to learn its size, then to read it. RegisterHotKey's 2 and 0x7B are
    // MOD_CONTROL and VK_F12. Shell_NotifyIconA's 0 adds the icon and its 2 deletes it, the latter
    // from the close at the end.
    EXPECT_THAT(only(r.journal, {"RegOpenKeyExA", "RegQueryValueExA", "RegCloseKey", "StrAlloc", "RegisterHotKey",
                                 "LoadIconA", "Shell_NotifyIconA", "MessageBoxA"}),
                ElementsAre(R"(RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\shell\open\command", 0, 0x20019))",
                            MatchesRegex(R"(RegQueryValueExA\([0-9]+, "", NULL\))"),
                            MatchesRegex(R"(RegQueryValueExA\([0-9]+, "", 44\))"),
                            MatchesRegex(R"(RegCloseKey\([0-9]+\))"),
                            "StrAlloc(500)",
                            "RegisterHotKey(" + h + ", 1124, 2, 0x7B)",
                            R"(LoadIconA(4194304, "MAINICON"))",
                            MatchesRegex(R"(Shell_NotifyIconA\(0, \{cbSize=88, hWnd=)" + h +
                                         R"(, uID=1, uFlags=7, uCallbackMessage=1125, hIcon=[0-9]+, szTip="Harnolt"\}\))"),
                            MatchesRegex(R"(Shell_NotifyIconA\(2, \{cbSize=88, hWnd=)" + h +
                                         R"(, uID=1, uFlags=0, uCallbackMessage=1125, hIcon=[0-9]+, szTip="Harnolt"\}\))")));
}

TEST_F(StartupTest, FormIsBuiltFromItsDescription) {
    user.expect([](host::MemoryDisplay&) {
        EXPECT_EQ(form1->Name, "form1");
        EXPECT_EQ(form1->ClassName(), "Tform1");
        EXPECT_EQ(form1->Left, 394);
        EXPECT_EQ(form1->Top, 97);
        EXPECT_EQ(form1->ClientWidth, 277);
        EXPECT_EQ(form1->ClientHeight, 192);
        EXPECT_EQ(form1->BorderStyle, bsSingle);
        EXPECT_TRUE(form1->BorderIcons == (TBorderIcons() << biSystemMenu));
        EXPECT_EQ(form1->Caption, "Harnolt");
        EXPECT_EQ(form1->Color, clBtnFace);
        EXPECT_EQ(form1->Font.Charset, DEFAULT_CHARSET);
        EXPECT_EQ(form1->Font.Color, clWindowText);
        // A negative height is a character height in pixels: 8 points at 96 pixels per inch are 8
        // * 96 / 72 = 10.67, rounded to 11.
        EXPECT_EQ(form1->Font.Height, -11);
        EXPECT_EQ(form1->Font.Name, "MS Sans Serif");
        EXPECT_TRUE(form1->Font.Style.Empty());
        // An icon file opens with a 6-byte header and a 16-byte entry per image, so more than 22
        // bytes means something follows the first entry.
        EXPECT_GT(form1->Icon.Data.size(), 22u);
        EXPECT_TRUE(form1->KeyPreview);
        EXPECT_FALSE(form1->OldCreateOrder);
        EXPECT_EQ(form1->PixelsPerInch, 96);
        EXPECT_EQ(form1->TextHeight, 13);
        ASSERT_NE(form1->PopupMenu1, nullptr);
        TMenuItem* items = form1->PopupMenu1->Items;
        ASSERT_EQ(items->Count(), 3);
        EXPECT_EQ(items->Items(0), form1->Disable1);
        EXPECT_EQ(items->Items(1), form1->N1);
        EXPECT_EQ(items->Items(2), form1->Close1);
        EXPECT_EQ(form1->Disable1->Caption, "&Disable");
        EXPECT_EQ(form1->N1->Caption, "-");
        EXPECT_EQ(form1->Close1->Caption, "&Close");
        EXPECT_FALSE(form1->N1->OnClick);
        EXPECT_EQ(Application->MainForm(), form1);
        EXPECT_EQ(Application->Title, "Harnolt");
    });
    closeFromMenu();
    harness::RunResult r = runLauncher();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
}

TEST_F(StartupTest, MissingKeyShowsTheRegistryMessageThenEndsTheProcess) {
    // The minus sign in a registry file deletes the key with everything under it, so opening the
    // command key fails.
    desktop.machine.seedRegistry("Windows Registry Editor Version 5.00\n\n[-HKEY_CLASSES_ROOT\\http]\n");
    user.expect([](host::MemoryDisplay& d) {
        const auto* box = d.topmostVisible();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->info.title, "Harnolt");
        std::vector<std::string> labels;
        for (const auto& l : d.labelsOf(box->id))
            if (l.role != "closebox") labels.push_back(l.role + ":" + l.text);
        EXPECT_THAT(labels, ElementsAre("static:Open Regsitry Error", "button:OK")) << "no icon, one button";
    });
    user.clickButton("OK");
    harness::RunResult r = runLauncher();
    EXPECT_EQ(r.end, harness::RunResult::End::ExitProcess) << describe(r);
    EXPECT_EQ(r.exitCode, 0);
    // RegCloseKey, RegisterHotKey, Shell_NotifyIconA and StrAlloc are asked for but not expected:
    // their absence shows that the start stopped before the later steps. The registry object is
    // still freed before the process ends.
    EXPECT_THAT(only(r.journal, {"ShowMessage", "MessageBoxA", "TRegistry.Free", "RegCloseKey", "ExitProcess",
                                 "RegisterHotKey", "Shell_NotifyIconA", "StrAlloc"}),
                ElementsAre(R"(ShowMessage("Open Regsitry Error"))",
                            MatchesRegex(R"(MessageBoxA\([0-9]+, "Open Regsitry Error", "Harnolt", 0x0\))"),
                            "TRegistry.Free()", "ExitProcess(0)"));
    EXPECT_THAT(desktop.display.trayIcons(), IsEmpty());
    EXPECT_FALSE(desktop.display.hotKeyGrabbed(host::ModControl, VK_F12));
}

TEST_F(StartupTest, HotKeyHeldElsewhereGoesUnreportedAndTheMenuStillWorks) {
    // Taken before the run, so the launcher's own registration is refused during its start.
    desktop.display.holdHotKeyElsewhere(host::ModControl, VK_F12);
    user.expect([](host::MemoryDisplay& d) {
        EXPECT_THAT(d.visibleWindows(), IsEmpty()) << "no message";
        EXPECT_EQ(d.trayIcons().size(), 1u);
        EXPECT_TRUE(form1->LaunchEnabled);
    });
    user.pressTrayIcon(3, {500, 700}).expect([](host::MemoryDisplay& d) {
        EXPECT_TRUE(d.findLabel("&Disable", "menuitem"));
    });
    // Toggling twice brings the launcher back to enabled, so the press that follows would lead to
    // a start if it arrived.
    user.chooseMenuItem("&Disable").pressTrayIcon(1, {500, 700}).chooseMenuItem("&Enable");
    user.pressHotKey(host::ModControl, VK_F12);  // goes to the program that holds it
    user.pressTrayIcon(1, {500, 700}).chooseMenuItem("&Close");
    harness::RunResult r = runLauncher();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_THAT(only(r.journal, {"CreateProcessA", "MessageDlg"}), IsEmpty());
    EXPECT_THAT(desktop.display.trayIcons(), IsEmpty());
}

}  // namespace
}  // namespace launcher_test
