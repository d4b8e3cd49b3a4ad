#include "win32api/process.h"

#include <gtest/gtest.h>

#include <optional>
#include <cstring>
#include <string>

#include "host/memory/memory_display.h"
#include "host/memory/memory_machine.h"
#include "win32api/errors.h"
#include "win32/kernel_handles.h"
#include "win32/session.h"

namespace {

class Process : public ::testing::Test {
protected:
    // The order of these members matters: the session is built on the machine and the display, and
    // the scope on the session. Destruction runs the other way round, so the scope ends before the
    // session it refers to.
    host::MemoryMachine machine;
    host::MemoryDisplay display;
    // Journaling is switched on because several tests compare the recorded lines.
    win32::Session session{machine, display, nullptr, win32::Journaling::On};
    win32::SessionScope scope{session};
};

TEST_F(Process, WindowsDirectoryIsCopiedOnlyWhenItFits) {
    // 3 characters of "C:\" and 26 letters make 29. With a 30-byte buffer the three names then
    // cover one that just fits with its NUL, one that lacks room for the NUL alone, and one that
    // is longer still.
    const std::string dir29 = "C:\\" + std::string(26, 'a');
    const std::string dir30 = dir29 + "b";
    const std::string dir31 = dir30 + "c";
    const struct {
        std::string directory;
        UINT size;
        UINT expected;
    } cases[] = {
        {"C:\\WINDOWS", 11, 10},  // exactly fits with its NUL
        {"C:\\WINDOWS", 10, 11},  // one too small
        {"C:\\WINDOWS", MAX_PATH, 10},
        {dir29, 30, 29},
        {dir30, 30, 31},
        {dir31, 30, 32},
        {"C:\\WINDOWS", 0, 11},
    };
    for (const auto& c : cases) {
        machine.setWindowsDirectory(c.directory);
        // One byte more than the largest size passed, so that buffer[c.size] exists even for
        // MAX_PATH.
        char buffer[MAX_PATH + 1];
        // The filler shows which bytes the call wrote; it occurs in none of the directories.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetWindowsDirectoryA(buffer, c.size), c.expected) << c.directory << " in " << c.size;
        // Strictly less, because the NUL needs a byte as well: dir30 has 30 characters, 30 < 30 is
        // false, and the call answers 31 with the buffer untouched.
        if (c.directory.size() < c.size) {
            EXPECT_EQ(std::string(buffer), c.directory);
        } else {
            EXPECT_EQ(buffer[0], '#') << "the buffer is left as it was";
        }
        EXPECT_EQ(buffer[c.size], '#') << "nothing is written past the buffer";
    }
    machine.setWindowsDirectory("C:\\WINDOWS");
    // The usual first call of a program that allocates to fit: 10 characters and the NUL.
    EXPECT_EQ(GetWindowsDirectoryA(nullptr, 0), 11u) << "the size to allocate";
}

TEST_F(Process, WindowsDirectoryFailsWhenTheMachineCannotTell) {
    machine.setWindowsDirectory(std::nullopt);
    // Cleared first, so the non-zero error below must come from this call.
    SetLastError(0);
    char buffer[MAX_PATH] = "unchanged";
    EXPECT_EQ(GetWindowsDirectoryA(buffer, MAX_PATH), 0u);
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_STREQ(buffer, "unchanged");
}

TEST_F(Process, DeleteFileMapsWhatTheMachineSays) {
    machine.addFile("C:\\Harnolt\\harnolt.exe");
    machine.addFile("C:\\Harnolt\\readme.txt", host::FileState::ReadOnly);
    machine.addFile("C:\\Harnolt\\hook.dll", host::FileState::InUse);
    // The rows run in order on one machine. The first deletes the program by a differently cased
    // path, which is why the second no longer finds it.
    const struct {
        const char* path;
        DWORD error;  // 0: deleted
    } cases[] = {
        {"c:\\harnolt\\HARNOLT.EXE", 0},
        {"C:\\Harnolt\\harnolt.exe", ERROR_FILE_NOT_FOUND},
        {"C:\\Elsewhere\\harnolt.exe", ERROR_PATH_NOT_FOUND},
        {"C:\\Harnolt\\readme.txt", ERROR_ACCESS_DENIED},
        // A running program's file (or one it loaded) is refused as Windows refuses it: access denied.
        {"C:\\Harnolt\\hook.dll", ERROR_ACCESS_DENIED},
        {"", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // An arbitrary marker: a successful deletion must leave it in place, a failed one must
        // overwrite it.
        SetLastError(12345);
        EXPECT_EQ(DeleteFileA(c.path), c.error ? FALSE : TRUE) << c.path;
        EXPECT_EQ(GetLastError(), c.error ? c.error : 12345u) << c.path;
    }
    EXPECT_FALSE(machine.hasFile("C:\\Harnolt\\harnolt.exe"));
    // The refused files are still there, so the error was not reported after a deletion.
    EXPECT_TRUE(machine.hasFile("C:\\Harnolt\\readme.txt"));
    EXPECT_TRUE(machine.hasFile("C:\\Harnolt\\hook.dll"));
}

TEST_F(Process, FileAttributesSayWhatAPathIs) {
    machine.addFile("C:\\WINDOWS\\plain.exe");
    machine.addFile("C:\\WINDOWS\\held.exe", host::FileState::InUse);
    machine.addFile("C:\\WINDOWS\\locked.exe", host::FileState::ReadOnly);
    const struct {
        const char* path;
        DWORD attributes;
        DWORD error;
    } cases[] = {
        {"C:\\WINDOWS\\plain.exe", FILE_ATTRIBUTE_NORMAL, 0},
        {"c:\\windows\\HELD.EXE", FILE_ATTRIBUTE_NORMAL, 0},
        {"C:\\WINDOWS\\locked.exe", FILE_ATTRIBUTE_READONLY, 0},
        {"C:\\WINDOWS", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"C:\\WINDOWS\\missing.exe", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"C:\\missing.exe", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"C:\\WINDOWS\\Missing\\file.exe", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {"C:\\WINDOWS\\plain.exe\\file.exe", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {"", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesA(c.path), c.attributes) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
}

// Only the deletion at the next start is offered, and only to a user who may change the
// machine-wide settings, where Windows keeps the request.
TEST_F(Process, MoveFileExArrangesDeletionAtTheNextStart) {
    machine.addFile("C:\\WINDOWS\\held.exe", host::FileState::InUse);
    // A new name is refused even with the delay flag, since that would be a move and not a
    // deletion.
    EXPECT_FALSE(MoveFileExA("C:\\WINDOWS\\held.exe", "C:\\WINDOWS\\other.exe", MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Without the delay flag the NULL name is refused as well.
    EXPECT_FALSE(MoveFileExA("C:\\WINDOWS\\held.exe", nullptr, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // The arguments are now valid, so only the missing right to the hive can make the next call
    // fail.
    machine.setRegistryWritable(host::Hive::LocalMachine, false);
    EXPECT_FALSE(MoveFileExA("C:\\WINDOWS\\held.exe", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // None of the three refused calls may leave a request behind.
    EXPECT_TRUE(machine.deletionsAtRestart().empty());

    machine.setRegistryWritable(host::Hive::LocalMachine, true);
    EXPECT_TRUE(MoveFileExA("C:\\WINDOWS\\held.exe", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(machine.deletionsAtRestart(), std::vector<std::string>{"C:\\WINDOWS\\held.exe"});
    EXPECT_TRUE(machine.hasFile("C:\\WINDOWS\\held.exe")) << "it goes at the next start, not now";
}

TEST_F(Process, CreateProcessHandsTheMachineEveryArgument) {
    machine.allowStart("C:\\Browser\\browser.exe");
    // A writable array, because the parameter is a non-const LPSTR.
    char commandLine[] = "\"C:\\Browser\\browser.exe\" http://example.org/";
    // Only the thread attributes are given, so one call covers both a record that is present and
    // one that is NULL.
    SECURITY_ATTRIBUTES threadAttributes{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = 1;  // STARTF_USESHOWWINDOW
    startup.wShowWindow = 3;
    startup.dwX = 17;
    PROCESS_INFORMATION info{};
    // The full list of lines is compared at the end, so it must start empty.
    session.journal().clear();

    ASSERT_EQ(CreateProcessA("C:\\Browser\\browser.exe", commandLine, nullptr, &threadAttributes, TRUE, 0x10,
                             nullptr, "C:\\Work", &startup, &info),
              TRUE);

    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(machine.starts().size(), 1u);
    const auto& start = machine.starts()[0];
    EXPECT_TRUE(start.result.started);
    EXPECT_EQ(start.request.applicationName, "C:\\Browser\\browser.exe");
    EXPECT_EQ(start.request.commandLine, commandLine);
    EXPECT_TRUE(start.request.inheritHandles);
    EXPECT_EQ(start.request.creationFlags, 0x10u);
    EXPECT_FALSE(start.request.hasEnvironment);
    EXPECT_EQ(start.request.currentDirectory, "C:\\Work");
    // The records stay with win32, copied as they were at the call.
    threadAttributes.bInheritHandle = FALSE;
    // Changing the caller's records after the call proves the copy: dwX must still read 17 below,
    // and bInheritHandle TRUE.
    startup.dwX = 18;
    const std::optional<win32::ProcessRecords> records = win32::lastProcessRecords();
    ASSERT_TRUE(records);
    EXPECT_FALSE(records->processAttributes);
    ASSERT_TRUE(records->threadAttributes);
    const SECURITY_ATTRIBUTES& sa = *records->threadAttributes;
    // 12 here and 68 for the startup record are the native 32-bit sizes, whatever the build's own
    // pointer size.
    EXPECT_EQ(sa.nLength, 12u);
    EXPECT_EQ(sa.bInheritHandle, TRUE);
    const STARTUPINFOA& si = records->startupInfo;
    EXPECT_EQ(si.cb, 68u);
    EXPECT_EQ(si.dwFlags, 1u);
    EXPECT_EQ(si.wShowWindow, 3);
    EXPECT_EQ(si.dwX, 17u);

    EXPECT_EQ(info.dwProcessId, start.result.processId);
    EXPECT_EQ(info.dwThreadId, start.result.threadId);
    EXPECT_TRUE(info.hProcess);
    EXPECT_TRUE(info.hThread);
    EXPECT_NE(info.hProcess, info.hThread);
    // One handle for the process and one for its thread; each has to be closed separately.
    EXPECT_EQ(win32::openKernelHandleCount(), 2u);

    EXPECT_EQ(CloseHandle(info.hThread), TRUE);
    EXPECT_EQ(CloseHandle(info.hProcess), TRUE);
    EXPECT_EQ(win32::openKernelHandleCount(), 0u);
    // The handle was closed just above, so it is unknown by now.
    EXPECT_EQ(CloseHandle(info.hProcess), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    // Flags print in decimal, so 0x10 appears as 16 and TRUE as 1. Quotes inside the command line
    // are not escaped, hence the doubled quote at its start. The failed third CloseHandle has its
    // line too, because calls are recorded before their arguments are checked.
    EXPECT_EQ(session.journal().lines(), (std::vector<std::string>{
        "CreateProcessA(\"C:\\Browser\\browser.exe\", \"\"C:\\Browser\\browser.exe\" http://example.org/\", "
        "NULL, ptr, 1, 16, NULL, \"C:\\Work\", ptr, ptr)",
        "CloseHandle(" + std::to_string(info.hThread.value) + ")",
        "CloseHandle(" + std::to_string(info.hProcess.value) + ")",
        "CloseHandle(" + std::to_string(info.hProcess.value) + ")",
    }));
}

TEST_F(Process, CreateProcessFailures) {
    machine.allowStart("C:\\ok.exe");
    STARTUPINFOA good{};
    good.cb = sizeof good;
    STARTUPINFOA badSize{};
    // Any size other than the record's 68 bytes would do.
    badSize.cb = 44;
    char empty[] = "";
    const struct {
        const char* application;
        char* commandLine;
        STARTUPINFOA* startup;
        DWORD error;
        // Tells a refusal by the machine from one by the argument checks, which must come before
        // any start is tried.
        bool reachesMachine;
    } cases[] = {
        {"C:\\missing.exe", nullptr, &good, ERROR_FILE_NOT_FOUND, true},
        {"C:\\ok.exe", nullptr, &badSize, ERROR_INVALID_PARAMETER, false},
        {"C:\\ok.exe", nullptr, nullptr, ERROR_INVALID_PARAMETER, false},
        {nullptr, nullptr, &good, ERROR_INVALID_PARAMETER, false},
        {"", nullptr, &good, ERROR_PATH_NOT_FOUND, false},
        {"", empty, &good, ERROR_PATH_NOT_FOUND, false},
    };
    std::size_t reached = 0;
    for (const auto& c : cases) {
        // Fresh for each row, so a handle found in it afterwards could only come from this call.
        PROCESS_INFORMATION info{};
        SetLastError(0);
        EXPECT_EQ(CreateProcessA(c.application, c.commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 c.startup, &info),
                  FALSE)
            << (c.application ? c.application : "NULL");
        EXPECT_EQ(GetLastError(), c.error) << (c.application ? c.application : "NULL");
        EXPECT_FALSE(info.hProcess);
        // Adds 1 for true and 0 for false, giving a running total: the first row brings it to 1,
        // and the rejected rows after it must keep it there.
        reached += c.reachesMachine;
        EXPECT_EQ(machine.starts().size(), reached);
    }
    EXPECT_FALSE(machine.starts()[0].result.started);
    // No failure may leave a handle open.
    EXPECT_EQ(win32::openKernelHandleCount(), 0u);

    // The same missing program gave ERROR_FILE_NOT_FOUND in the first row; an error named by the
    // machine must come through in its place.
    machine.setStartError(ERROR_BAD_EXE_FORMAT);
    PROCESS_INFORMATION info{};
    EXPECT_EQ(CreateProcessA("C:\\missing.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &good, &info),
              FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
}

TEST_F(Process, ExitProcessEndsTheRunWithItsCode) {
    // Stays empty if no ProcessExit arrives, and an empty optional does not equal 3.
    std::optional<unsigned> code;
    try {
        ExitProcess(3);
    } catch (const win32::ProcessExit& exit) {
        code = exit.code;
    }
    EXPECT_EQ(code, 3u);
    // The line is there although the call never returned, so it was written before the throw.
    EXPECT_EQ(session.journal().lines().back(), "ExitProcess(3)");
}

}  // namespace
