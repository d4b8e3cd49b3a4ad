/*
 * Plays scripted key presses against the launcher's real entry on a memory desktop and checks what
 * reached process creation, the error boxes and the handle count. The steps are only queued at
 * first and are carried out once the run starts, so an expectation inside a step sees the living
 * program, while those after the run read the journal and the recorded starts. Each script ends by
 * choosing "&Close", which lets the message loop finish and the entry return 0.
 */
#include "launcher_fixture.h"

#include <cstring>
#include <optional>
#include <vector>

#include "host/memory/screenshot.h"
#include "win32/kernel_handles.h"

namespace launcher_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using HotKeyTest = LauncherTest;

// The 32-bit layout of SECURITY_ATTRIBUTES: a length of 12 in little-endian order, then a null
// descriptor pointer and a false inherit flag of four bytes each.
std::vector<std::uint8_t> securityAttributesBytes() { return {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

// A record as the bytes the program filled in.
template <class Record>
std::vector<std::uint8_t> bytesOf(const Record& record) {
    // Whole records are compared byte by byte, so a field left unset shows up even when no
    // expectation names it.
    std::vector<std::uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// Overload for a record that may be absent. An absent one stays nullopt and so never equals an
// expected byte list; a present one goes to the overload above.
template <class Record>
std::optional<std::vector<std::uint8_t>> bytesOf(const std::optional<Record>& record) {
    if (!record) return std::nullopt;
    return bytesOf(*record);
}

// Follows one press from the hot key to the arguments of CreateProcessA. The step inside the run
// checks that no handle is left and copies the records; the request itself is read from the
// machine afterwards.
TEST_F(HotKeyTest, PressStartsTheBrowserWithTheTenArgumentsAndClosesBothHandles) {
    std::optional<win32::ProcessRecords> records;
    user.pressHotKey(host::ModControl, VK_F12).expect([&records](host::MemoryDisplay&) {
        EXPECT_EQ(win32::openKernelHandleCount(), 0u);
        records = win32::lastProcessRecords();  // kept by the run's session, which ends with the run
    });
    closeFromMenu();
    harness::RunResult r = runLauncher();
    ASSERT_TRUE(r.endedWith(0)) << describe(r);
    // An assertion that stops the test, because the next line takes the first element.
    ASSERT_EQ(desktop.machine.starts().size(), 1u);
    const host::ProcessRequest& q = desktop.machine.starts()[0].request;
    EXPECT_EQ(q.applicationName, std::optional<std::string>(kBrowser));
    EXPECT_EQ(q.commandLine, std::optional<std::string>("")) << "an empty text, not a null pointer";
    ASSERT_TRUE(records);
    EXPECT_EQ(bytesOf(records->processAttributes), securityAttributesBytes());
    EXPECT_EQ(bytesOf(records->threadAttributes), securityAttributesBytes());
    EXPECT_FALSE(q.inheritHandles);
    EXPECT_EQ(q.creationFlags, 0u);
    EXPECT_FALSE(q.hasEnvironment);
    EXPECT_EQ(q.currentDirectory, std::nullopt);
    // STARTUPINFOA takes 68 bytes in the 32-bit layout. Its first field holds that size, which
    // fits in the lowest byte, and the rest must be zero.
    std::vector<std::uint8_t> startup(68, 0);
    startup[0] = 68;
    EXPECT_EQ(bytesOf(records->startupInfo), startup);
    // MessageDlg is in the filter so that a count of three also proves that no error was shown:
    // one start and two closes.
    const auto calls = only(r.journal, {"CreateProcessA", "CloseHandle", "MessageDlg"});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::string("CreateProcessA(\"") + kBrowser + "\", \"\", ptr, ptr, 0, 0, NULL, NULL, ptr, ptr)");
    EXPECT_THAT(calls[1], ::testing::MatchesRegex(R"(CloseHandle\([0-9]+\))"));
    EXPECT_THAT(calls[2], ::testing::MatchesRegex(R"(CloseHandle\([0-9]+\))"));
    // The two lines differ only by handle number, so this rules out one handle closed twice and
    // the other leaked.
    EXPECT_NE(calls[1], calls[2]);
}

// The display tells a press of Ctrl+F12 from F12 with other modifiers; only the registered
// combination reaches the form.
TEST_F(HotKeyTest, OnlyCtrlF12StartsTheBrowserNotF12WithOtherModifiers) {
    // Covers no modifier, each other modifier alone, and Ctrl joined by each of them. The last
    // group matters because Ctrl is held there, yet the combination must still not match.
    const unsigned others[] = {0, host::ModShift, host::ModAlt, host::ModWin, host::ModControl | host::ModShift,
                               host::ModControl | host::ModAlt, host::ModControl | host::ModWin};
    for (unsigned modifiers : others) user.pressHotKey(modifiers, VK_F12);
    user.pressHotKey(host::ModControl, VK_F12 - 1).expect([this](host::MemoryDisplay&) {  // Ctrl+F11
        EXPECT_THAT(desktop.machine.starts(), IsEmpty());
    });
    // The proper combination comes last. Its single start shows that the earlier presses did
    // nothing because they did not match, not because the hot key was dead.
    user.pressHotKey(host::ModControl, VK_F12);
    closeFromMenu();
    harness::RunResult r = runLauncher();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(desktop.machine.starts().size(), 1u);
}

TEST_F(HotKeyTest, OtherIdentifiersStartNothingInEitherState) {
    // 1123 and 1125 are the neighbours of HOTKEY_ID. 1124 + 0x10000 is 66660, whose low 16 bits
    // are 1124 again, so it would pass if the handler compared only a word.
    const WPARAM others[] = {0, 1, 1123, 1125, 1124 + 0x10000};
    // Posting straight to the form goes around the display's own matching, so WMHotKey's
    // comparison of the identifier is what gets tested. The key data is that of a real Ctrl+F12
    // and must not matter.
    auto postOthers = [&](host::MemoryDisplay&) {
        for (WPARAM id : others) PostMessageA(form1->Handle, WM_HOTKEY, id, MAKELPARAM(MOD_CONTROL, VK_F12));
    };
    user.run(postOthers);
    // Repeats the messages after launching is switched off, where they must not bring up an error
    // either.
    user.pressTrayIcon(1, {5, 5}).chooseMenuItem("&Disable").run(postOthers);
    closeFromMenu();
    harness::RunResult r = runLauncher();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_THAT(only(r.journal, {"CreateProcessA", "MessageDlg"}), IsEmpty());
}

// The box of a failed start, as the user sees it.
void expectStartErrorBox(host::MemoryDisplay& d) {
    const auto* box = d.topmostVisible();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->info.title, "Error");
    std::vector<std::string> labels;
    // Writes each label as role, a star if it has the focus, and text, as in "button*:OK". The
    // icon's text is left out, and the close box is skipped.
    for (const auto& l : d.labelsOf(box->id))
        if (l.role != "closebox") labels.push_back(l.role + (l.focused ? "*" : "") + ":" + (l.role == "icon" ? "" : l.text));
    EXPECT_THAT(labels, ElementsAre("icon:", "static:Error in looking for Browse file", "button*:OK"));
}

// Each closing key gets a desktop of its own, with a registered path that the machine was never
// told to start. The second press shows that a failure leaves launching enabled.
TEST_F(HotKeyTest, FailedStartShowsTheErrorAndTheNextPressTriesAgain) {
    for (unsigned closeKey : {VK_RETURN, VK_ESCAPE}) {
        SCOPED_TRACE(closeKey == VK_RETURN ? "Enter" : "Esc");
        harness::MemoryDesktop run;
        run.machine.seedRegistry(commandKeyWith("@=\"C:\\\\gone\\\\browser.exe\""));
        run.user.pressHotKey(host::ModControl, VK_F12).expect([closeKey](host::MemoryDisplay& d) {
            expectStartErrorBox(d);
            const auto* box = d.topmostVisible();
            if (box && closeKey == VK_RETURN) {
                // The picture is saved for one of the two keys only, since the box is the same in
                // both rounds.
                EXPECT_TRUE(host::saveWindowPng(d, box->id, host::artifactPath("launcher_start_error.png")));
            }
        });
        run.user.pressKey(closeKey).expect([](host::MemoryDisplay& d) { EXPECT_THAT(d.visibleWindows(), IsEmpty()); });
        run.user.pressHotKey(host::ModControl, VK_F12).pressKey(VK_RETURN);
        run.user.pressTrayIcon(1, {5, 5}).chooseMenuItem("&Close");
        harness::RunResult r = run.run(runEntry, &harnoltResources());
        EXPECT_TRUE(r.endedWith(0)) << describe(r);
        // Failed attempts are recorded as starts too, so two presses give two entries.
        EXPECT_EQ(run.machine.starts().size(), 2u);
        // CloseHandle is in the filter but not among the expected lines: a failed start hands out
        // no handles to close.
        EXPECT_THAT(only(r.journal, {"MessageDlg", "MessageBoxA", "CloseHandle"}),
                    ElementsAre(R"(MessageDlg("Error in looking for Browse file", mtError, [mbOK], 0))",
                                ::testing::MatchesRegex(R"(MessageBoxA\([0-9]+, "Error in looking for Browse file", "Error", 0x10\))"),
                                R"(MessageDlg("Error in looking for Browse file", mtError, [mbOK], 0))",
                                ::testing::StartsWith("MessageBoxA(")));
    }
}

// A command without a drive names no file the launcher may start, even when a program of that
// name would start from the current directory: the press shows the error instead.
TEST_F(HotKeyTest, CommandWithoutADriveStartsNothingAndShowsTheError) {
    for (const char* command : {"browser.exe %1", R"("browser.exe" "%1")"}) {
        SCOPED_TRACE(command);
        harness::MemoryDesktop run;
        run.machine.seedRegistry(commandKeyWith("@=" + regQuoted(command)));
        // The bare name is made startable on purpose. If the launcher passed it on, the start
        // would succeed and the check below would fail.
        run.machine.allowStart("browser.exe");
        run.user.pressHotKey(host::ModControl, VK_F12).expect(expectStartErrorBox).pressKey(VK_RETURN);
        run.user.pressTrayIcon(1, {5, 5}).chooseMenuItem("&Close");
        harness::RunResult r = run.run(runEntry, &harnoltResources());
        EXPECT_TRUE(r.endedWith(0)) << describe(r);
        // An attempt may be recorded, since an empty path still reaches CreateProcessA, but none
        // may have succeeded.
        for (const auto& start : run.machine.starts()) EXPECT_FALSE(start.result.started) << "started " << start.request.applicationName.value_or("(null)");
    }
}

// The open box keeps messages flowing, so the second press reaches WMHotKey while the first call
// is still waiting in MessageDlg.
TEST_F(HotKeyTest, PressWhileTheErrorBoxIsOpenTriesAgainInASecondBox) {
    desktop.machine.seedRegistry(commandKeyWith("@=\"C:\\\\gone.exe\""));
    user.pressHotKey(host::ModControl, VK_F12).pressHotKey(host::ModControl, VK_F12).expect([](host::MemoryDisplay& d) {
        std::size_t boxes = 0;
        // The comparison adds 1 for a box with that title and 0 for another window.
        for (const auto* w : d.visibleWindows()) boxes += w->info.title == "Error";
        EXPECT_EQ(boxes, 2u);
    });
    // One Enter closes the upper box only; the first has to be there still and needs its own.
    user.pressKey(VK_RETURN).expect([](host::MemoryDisplay& d) { EXPECT_TRUE(d.findVisible("Error")); });
    user.pressKey(VK_RETURN);
    closeFromMenu();
    harness::RunResult r = runLauncher();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(desktop.machine.starts().size(), 2u);
}

TEST_F(HotKeyTest, ThreePressesStartThreeBrowsersAndKeepNoHandle) {
    user.pressHotKey(host::ModControl, VK_F12).pressHotKey(host::ModControl, VK_F12).pressHotKey(host::ModControl, VK_F12);
    user.expect([](host::MemoryDisplay& d) {
        EXPECT_EQ(win32::openKernelHandleCount(), 0u);
        EXPECT_THAT(d.visibleWindows(), IsEmpty());
    });
    closeFromMenu();
    harness::RunResult r = runLauncher();
    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(desktop.machine.starts().size(), 3u);
    // Three starts with a process and a thread handle each make six closes.
    EXPECT_EQ(only(r.journal, {"CloseHandle"}).size(), 6u);
}

}  // namespace
}  // namespace launcher_test
