#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "removal_sequence.h"
#include "uninstaller_test_support.h"
#include "win32/session.h"
#include "win32/window_calls.h"

namespace uninstaller_test {
namespace {

using Lines = std::vector<std::string>;

// The calls of one file entry with the directory as the machine reports it.
Lines fileCalls(const std::string& directory, const char* file) {
    // The directory and the file are joined by plain formatting: "C:\WINDOWS" gives
    // C:\WINDOWS\harnolt.exe, and "C:\", which already ends in a backslash, gives a path with two
    // in a row.
    return {"CString::Format(\"%s\\" + std::string(file) + "\", \"" + directory + "\")",
            "DeleteFileA(\"" + directory + "\\" + file + "\")"};
}

// The calls after a refused DeleteFileA: the file's attributes are looked at, and a file that is
// neither read-only nor a folder (one a running program holds) is given to the next start.
Lines refusedFileCalls(const std::string& path, bool scheduled) {
    // The attributes come first because they decide whether the next start is asked at all; a
    // read-only file ends here.
    Lines lines{"GetFileAttributesA(\"" + path + "\")"};
    // A NULL target with flag 4, MOVEFILE_DELAY_UNTIL_REBOOT, asks for deletion at the next start.
    // The line is expected when the call is made, even if the call is then refused.
    if (scheduled) lines.push_back("MoveFileExA(\"" + path + "\", NULL, 4)");
    return lines;
}

// How a registry entry's key opens for removal.
enum class KeyOpens { Yes, Missing, RefusedThenLookedAt };

// How the 32-bit uninstaller asks for each view: its own without a flag, the other, 64-bit
// one with KEY_WOW64_64KEY.
enum class InView { Own, Other };

// The calls of a registry entry whose key opened, or was refused and then looked at with read
// access (the entry there or not); handles are named in the order they appear.
Lines keyCalls(const char* key, bool subkey, int& handles, KeyOpens opens, bool present, InView view) {
    const std::string keyPath = "\"SoftWare\\MicroSoft\\Windows\\CurrentVersion\\" + std::string(key) + "\"";
    const bool other = view == InView::Other;
    const std::string all = other ? "0xF013F" : "0xF003F";
    const std::string read = other ? "0x20119" : "0x20019";
    Lines lines{"RegOpenKeyExA(HKEY_LOCAL_MACHINE, " + keyPath + ", 0, " + all + ")"};
    if (opens == KeyOpens::Missing) return lines;
    if (opens == KeyOpens::RefusedThenLookedAt) {
        const std::string h = "hkey" + std::to_string(++handles);
        lines.push_back("RegOpenKeyExA(HKEY_LOCAL_MACHINE, " + keyPath + ", 0, " + read + ")");
        if (subkey) {
            lines.push_back("RegOpenKeyExA(" + h + ", \"Harnolt\", 0, " + read + ")");
            if (present) lines.push_back("RegCloseKey(hkey" + std::to_string(++handles) + ")");
        } else {
            lines.push_back("RegQueryValueExA(" + h + ", \"Harnolt\", NULL)");
        }
        lines.push_back("RegCloseKey(" + h + ")");
        return lines;
    }
    const int handle = ++handles;
    const std::string h = "hkey" + std::to_string(handle);
    if (!subkey) lines.push_back("RegDeleteValueA(" + h + ", \"Harnolt\")");
    else if (!other) lines.push_back("RegDeleteKeyA(" + h + ", \"Harnolt\")");
    else lines.push_back("RegDeleteKeyExA(" + h + ", \"Harnolt\", 0x100, 0)");
    lines.push_back("RegCloseKey(" + h + ")");
    return lines;
}

// How the uninstaller finds out whether there is another view: it asks whether it runs under
// WOW64 where the system can tell, and there finds how to delete a key in the other view.
Lines viewCalls(host::WindowsKind windows) {
    Lines lines{"GetModuleHandleA(\"kernel32.dll\")", "GetProcAddress(module, \"IsWow64Process\")"};
    if (windows == host::WindowsKind::Early32Bit) return lines;
    lines.insert(lines.end(), {"GetCurrentProcess()", "IsWow64Process(4294967295, ptr)"});
    if (windows == host::WindowsKind::Windows64Bit)
        lines.insert(lines.end(), {"GetModuleHandleA(\"advapi32.dll\")", "GetProcAddress(module, \"RegDeleteKeyExA\")"});
    return lines;
}

struct Expected {
    Lines directory = {"GetWindowsDirectoryA(ptr, 30)"};
    std::string directoryText = "C:\\WINDOWS";
    bool filesDeleted = true;  // whether DeleteFileA is called at all
    Lines afterDeleteFile[2] = {};  // the launcher's and the uninstaller's calls after DeleteFileA
    std::vector<std::string> atRestart = {};  // the files whose deletion at the next start was arranged
    host::WindowsKind windows = host::WindowsKind::Windows32Bit;
    KeyOpens uninstallKey = KeyOpens::Yes;
    KeyOpens runKey = KeyOpens::Yes;
    bool entriesPresent = true;  // when the keys are refused: whether the look finds them
    // On a 64-bit Windows, the same in the other view.
    KeyOpens otherUninstallKey = KeyOpens::Yes;
    KeyOpens otherRunKey = KeyOpens::Yes;
    bool otherEntriesPresent = true;
    const char* status = UninstallCompleteText;
    UINT timerId = UNINSTALL_TIMER_ID;
};

Lines sequence(const Expected& e) {
    const std::string step = "SendMessageA(bar, 1029, 0, 0x0)";
    Lines lines{"KillTimer(dlg, 2)"};
    lines.insert(lines.end(), e.directory.begin(), e.directory.end());
    const Lines views = viewCalls(e.windows);
    lines.insert(lines.end(), views.begin(), views.end());
    int fileIndex = 0;
    for (const char* file : {"harnolt.exe", "harnuninst.exe"}) {
        if (e.filesDeleted) {
            Lines calls = fileCalls(e.directoryText, file);
            lines.insert(lines.end(), calls.begin(), calls.end());
            const Lines& refused = e.afterDeleteFile[fileIndex];
            lines.insert(lines.end(), refused.begin(), refused.end());
        }
        ++fileIndex;
        lines.push_back(step);
    }
    int handle = 0;
    for (auto [key, subkey, opens, otherOpens] : {std::tuple{"Uninstall", true, e.uninstallKey, e.otherUninstallKey},
                                                  std::tuple{"Run", false, e.runKey, e.otherRunKey}}) {
        Lines calls = keyCalls(key, subkey, handle, opens, e.entriesPresent, InView::Own);
        lines.insert(lines.end(), calls.begin(), calls.end());
        if (e.windows == host::WindowsKind::Windows64Bit) {
            calls = keyCalls(key, subkey, handle, otherOpens, e.otherEntriesPresent, InView::Other);
            lines.insert(lines.end(), calls.begin(), calls.end());
        }
        lines.push_back(step);
    }
    lines.push_back(step);
    lines.push_back("CWnd::UpdateData(FALSE)");
    lines.push_back("DDX_Text(FALSE, 1004, \"" + std::string(e.status) + "\")");
    lines.push_back("CWnd::OnTimer(" + std::to_string(e.timerId) + ")");
    lines.push_back("CWnd::Default(WM_TIMER)");
    return lines;
}

struct Footprint {
    bool launcher, uninstaller, uninstallKey, runValue;
    // On a 64-bit Windows, in the other, 64-bit view.
    bool otherUninstallKey = false, otherRunValue = false;
};

struct RemovalCase {
    const char* name;
    std::function<void(UninstallerTest&, host::MemoryMachine&)> arrange;
    Expected expected;
    Footprint after;  // what is left
};

// Lets GoogleTest name the case in its messages; without it the parameter would be printed as raw
// bytes.
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class UninstallerRemovalTest : public UninstallerTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(UninstallerRemovalTest, RunsEveryEntryInOrderAndReportsWhatIsLeft) {
    const RemovalCase& c = GetParam();
    c.arrange(*this, desktop.machine);
    findDialogFirst();
    std::string finalText;
    desktop.user.at(1000).run([&](host::MemoryDisplay&) { finalText = statusText(); }, "read the status line");
    desktop.user.closeWindow();

    harness::RunResult r = run();

    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    EXPECT_EQ(removalCalls(r), sequence(c.expected));
    EXPECT_EQ(barPositions, (std::vector<int>{20, 40, 60, 80, 100}));
    EXPECT_EQ(finalText, c.expected.status);
    EXPECT_EQ(fileThere("harnolt.exe"), c.after.launcher);
    EXPECT_EQ(fileThere("harnuninst.exe"), c.after.uninstaller);
    EXPECT_EQ(uninstallKeyThere(), c.after.uninstallKey);
    EXPECT_EQ(runValueThere(), c.after.runValue);
    if (c.expected.windows == host::WindowsKind::Windows64Bit) {
        EXPECT_EQ(uninstallKeyThere(View::Other), c.after.otherUninstallKey);
        EXPECT_EQ(runValueThere(View::Other), c.after.otherRunValue);
    }
    EXPECT_EQ(desktop.machine.deletionsAtRestart(), c.expected.atRestart);
}

const Footprint nothingLeft{false, false, false, false};

INSTANTIATE_TEST_SUITE_P(
        Footprints, UninstallerRemovalTest,
        ::testing::Values(
                RemovalCase{"Full", [](UninstallerTest& t, host::MemoryMachine&) { t.installFootprint(); }, {}, nothingLeft},
                RemovalCase{"Empty", [](UninstallerTest&, host::MemoryMachine&) {}, {}, nothingLeft},
                RemovalCase{"RunValueAlreadyGone",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                t.installFootprint();
                                m.seedRegistry("Windows Registry Editor Version 5.00\n\n"
                                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\n"
                                               "\"Harnolt\"=-\n");
                            },
                            {}, nothingLeft},
                RemovalCase{"RunKeyMissing",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                t.installFootprint();
                                m.seedRegistry("Windows Registry Editor Version 5.00\n\n"
                                               "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\n");
                            },
                            {.runKey = KeyOpens::Missing}, nothingLeft},
                // A file a running program holds goes at the next start, which the dialog
                // offers: removed, though still there until then.
                RemovalCase{"LauncherInUse",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                t.installFootprint();
                                m.addFile("C:\\WINDOWS\\harnolt.exe", host::FileState::InUse);
                            },
                            {.afterDeleteFile = {refusedFileCalls("C:\\WINDOWS\\harnolt.exe", true), {}},
                             .atRestart = {"C:\\WINDOWS\\harnolt.exe"}},
                            {true, false, false, false}},
                // Without the right to arrange that (a standard user), it stays, though all else
                // is gone.
                RemovalCase{"UninstallerInUseAndMachineSettingsRefused",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                t.seedStandardKeys();
                                m.addFile("C:\\WINDOWS\\harnuninst.exe", host::FileState::InUse);
                                m.setRegistryWritable(host::Hive::LocalMachine, false);
                            },
                            {.afterDeleteFile = {{}, refusedFileCalls("C:\\WINDOWS\\harnuninst.exe", true)},
                             .uninstallKey = KeyOpens::RefusedThenLookedAt, .runKey = KeyOpens::RefusedThenLookedAt,
                             .entriesPresent = false, .status = UninstallIncompleteText},
                            {false, true, false, false}},
                // A read-only file is refused for what it is, at the next start as now.
                RemovalCase{"UninstallerReadOnly",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                t.installFootprint();
                                m.addFile("C:\\WINDOWS\\harnuninst.exe", host::FileState::ReadOnly);
                            },
                            {.afterDeleteFile = {{}, refusedFileCalls("C:\\WINDOWS\\harnuninst.exe", false)},
                             .status = UninstallIncompleteText},
                            {false, true, false, false}},
                RemovalCase{"KeysRefusedToTheUser",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                t.installFootprint();
                                m.setRegistryWritable(host::Hive::LocalMachine, false);
                            },
                            {.uninstallKey = KeyOpens::RefusedThenLookedAt, .runKey = KeyOpens::RefusedThenLookedAt, .status = UninstallIncompleteText},
                            {false, false, true, true}},
                // A second run after a full removal, by a user who may not write the machine's
                // keys: the entries are gone, and gone is removed.
                RemovalCase{"KeysRefusedButAlreadyGone",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                t.seedStandardKeys();
                                m.setRegistryWritable(host::Hive::LocalMachine, false);
                            },
                            {.uninstallKey = KeyOpens::RefusedThenLookedAt, .runKey = KeyOpens::RefusedThenLookedAt, .entriesPresent = false}, nothingLeft},
                RemovalCase{"UninstallKeyWithSubkeys",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                t.installFootprint();
                                m.seedRegistry("Windows Registry Editor Version 5.00\n\n"
                                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harnolt\\Extra]\n");
                            },
                            {.status = UninstallIncompleteText}, {false, false, true, false}},
                RemovalCase{"DirectoryWithTrailingBackslash",
                            [](UninstallerTest&, host::MemoryMachine& m) {
                                m.setWindowsDirectory("C:\\");
                                m.addFile("C:\\harnolt.exe");
                                m.addFile("C:\\harnuninst.exe");
                            },
                            {.directoryText = "C:\\"}, nothingLeft},
                RemovalCase{"DirectoryOf29Characters",
                            [](UninstallerTest&, host::MemoryMachine& m) {
                                m.setWindowsDirectory("C:\\Programs\\Windows\\Folder-29");
                            },
                            {.directoryText = "C:\\Programs\\Windows\\Folder-29"}, nothingLeft},
                RemovalCase{"DirectoryOf30Characters",
                            [](UninstallerTest&, host::MemoryMachine& m) {
                                m.setWindowsDirectory("C:\\Programs\\Windows\\Folder-030");
                                m.addFile("C:\\Programs\\Windows\\Folder-030\\harnolt.exe");
                                m.addFile("C:\\Programs\\Windows\\Folder-030\\harnuninst.exe");
                            },
                            {.directory = {"GetWindowsDirectoryA(ptr, 30)", "GetWindowsDirectoryA(ptr, 31)"},
                             .directoryText = "C:\\Programs\\Windows\\Folder-030"},
                            nothingLeft},
                // The directory changes between the two reads: no cut or stale path is used,
                // so no file is deleted.
                RemovalCase{"DirectoryGoneAtTheSecondRead",
                            [](UninstallerTest&, host::MemoryMachine& m) {
                                m.setWindowsDirectory("C:\\Programs\\Windows\\Folder-030");
                                m.addFile("C:\\Programs\\Windows\\Folder-030\\harnolt.exe");
                                m.addFile("C:\\Programs\\Windows\\Folder-030\\harnuninst.exe");
                                m.changeWindowsDirectoryAfter(1, std::nullopt);
                            },
                            {.directory = {"GetWindowsDirectoryA(ptr, 30)", "GetWindowsDirectoryA(ptr, 31)"},
                             .filesDeleted = false, .status = UninstallIncompleteText},
                            {false, false, false, false}},
                RemovalCase{"DirectoryLongerAtTheSecondRead",
                            [](UninstallerTest&, host::MemoryMachine& m) {
                                for (const char* dir : {"C:\\Programs\\Windows\\Folder-030", "C:\\Programs\\Windows\\Folder-030-longer"}) {
                                    m.addFile(std::string(dir) + "\\harnolt.exe");
                                    m.addFile(std::string(dir) + "\\harnuninst.exe");
                                }
                                m.setWindowsDirectory("C:\\Programs\\Windows\\Folder-030");
                                m.changeWindowsDirectoryAfter(1, "C:\\Programs\\Windows\\Folder-030-longer");
                            },
                            {.directory = {"GetWindowsDirectoryA(ptr, 30)", "GetWindowsDirectoryA(ptr, 31)"},
                             .filesDeleted = false, .status = UninstallIncompleteText},
                            {true, true, false, false}},
                RemovalCase{"UnreadableDirectory",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                t.installFootprint();
                                m.setWindowsDirectory(std::nullopt);
                            },
                            {.filesDeleted = false, .status = UninstallIncompleteText}, {true, true, false, false}},
                // A Windows from before IsWow64Process: no Windows was a 64-bit one then, and
                // the program still starts and runs without it.
                RemovalCase{"WindowsWithoutIsWow64Process",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                m.setWindowsKind(host::WindowsKind::Early32Bit);
                                t.installFootprint();
                            },
                            {.windows = host::WindowsKind::Early32Bit}, nothingLeft},
                // On a 64-bit Windows: harnolt.reg imported by the 64-bit reg (or double-clicked)
                // wrote the 64-bit view, which the 32-bit uninstaller reaches only by asking.
                RemovalCase{"Windows64ImportedIntoThe64BitView",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                m.setWindowsKind(host::WindowsKind::Windows64Bit);
                                t.seedStandardKeys();
                                t.installFootprint(View::Other);
                            },
                            {.windows = host::WindowsKind::Windows64Bit}, nothingLeft},
                RemovalCase{"Windows64InBothViews",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                m.setWindowsKind(host::WindowsKind::Windows64Bit);
                                t.seedStandardKeys();
                                t.installFootprint(View::Own);
                                t.installFootprint(View::Other);
                            },
                            {.windows = host::WindowsKind::Windows64Bit}, nothingLeft},
                // What stays in the other view is reported as it is in the program's own.
                RemovalCase{"Windows64OtherViewKeyWithSubkeys",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                m.setWindowsKind(host::WindowsKind::Windows64Bit);
                                t.seedStandardKeys();
                                t.installFootprint(View::Other);
                                m.seedRegistry("Windows Registry Editor Version 5.00\n\n"
                                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harnolt\\Extra]\n");
                            },
                            {.windows = host::WindowsKind::Windows64Bit, .status = UninstallIncompleteText},
                            {false, false, false, false, true, false}},
                RemovalCase{"Windows64KeysRefusedWithTheEntriesInTheOtherView",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                m.setWindowsKind(host::WindowsKind::Windows64Bit);
                                t.seedStandardKeys();
                                t.installFootprint(View::Other);
                                m.setRegistryWritable(host::Hive::LocalMachine, false);
                            },
                            {.windows = host::WindowsKind::Windows64Bit, .uninstallKey = KeyOpens::RefusedThenLookedAt,
                             .runKey = KeyOpens::RefusedThenLookedAt, .entriesPresent = false,
                             .otherUninstallKey = KeyOpens::RefusedThenLookedAt,
                             .otherRunKey = KeyOpens::RefusedThenLookedAt, .status = UninstallIncompleteText},
                            {false, false, false, false, true, true}},
                // The Run key missing from the 64-bit view: nothing to remove there.
                RemovalCase{"Windows64OtherViewRunKeyMissing",
                            [](UninstallerTest& t, host::MemoryMachine& m) {
                                m.setWindowsKind(host::WindowsKind::Windows64Bit);
                                t.seedStandardKeys();
                                t.installFootprint(View::Own);
                                m.seedRegistry("Windows Registry Editor Version 5.00\n\n"
                                               "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\n");
                            },
                            {.windows = host::WindowsKind::Windows64Bit, .otherRunKey = KeyOpens::Missing}, nothingLeft}),
        [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

TEST_F(UninstallerTest, ALongDirectoryIsUsedWholeAndItsFilesRemoved) {
    const std::string directory = "C:\\Documents and Settings\\All Users\\Windows";
    desktop.machine.setWindowsDirectory(directory);
    desktop.machine.addFile(directory + "\\harnolt.exe");
    findDialogFirst();
    desktop.user.at(1000).closeWindow();

    harness::RunResult r = run();

    const Lines calls = removalCalls(r);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(Lines(calls.begin() + 1, calls.begin() + 3),
              (Lines{"GetWindowsDirectoryA(ptr, 30)", "GetWindowsDirectoryA(ptr, 44)"}));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "CString::Format(\"%s\\harnolt.exe\", \"" + directory + "\")"),
              calls.end());
    EXPECT_FALSE(desktop.machine.hasFile(directory + "\\harnolt.exe"));
}

TEST_F(UninstallerTest, AnotherTimerMessageRunsTheSequenceOnceAndKillsTimer2) {
    installFootprint();
    findDialogFirst();
    // Posted at 50 so that a message with id 7 is the first to arrive. The sequence runs on any
    // timer message, and the id shows up only in the OnTimer line.
    desktop.user.at(50).run([this](host::MemoryDisplay&) { win32::postMessage(windows.dialog, WM_TIMER, 7); },
                            "post timer 7");
    desktop.user.at(1000).closeWindow();

    harness::RunResult r = run();

    Expected expected;
    expected.timerId = 7;
    EXPECT_EQ(removalCalls(r), sequence(expected));
    const Lines all = named(r.journal);
    // Counted over the whole journal and not just the removal calls, so that a second KillTimer
    // anywhere in the run would show.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& l) { return l.rfind("KillTimer(", 0) == 0; }), 1);
    // One run gives five positions; a second would bring them to ten.
    EXPECT_EQ(barPositions.size(), 5u) << "the sequence ran more than once";
}

}  // namespace
}  // namespace uninstaller_test
