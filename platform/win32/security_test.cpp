#include "win32api/security.h"

#include "win32/kernel_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/memory/memory_display.h"
#include "host/memory/memory_machine.h"
#include "win32api/errors.h"
#include "win32/kernel_handles.h"
#include "win32api/process.h"
#include "win32/session.h"

namespace {

class Security : public ::testing::Test {
protected:
    // The uninstaller's way: the token opened, the privilege looked up and set, the token closed.
    // The call's result and the error it leaves.
    std::pair<BOOL, DWORD> setShutdownPrivilege(DWORD attributes) {
        HANDLE token = nullptr;
        EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
        TOKEN_PRIVILEGES privileges{1, {{{}, attributes}}};
        EXPECT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
        SetLastError(ERROR_INVALID_FUNCTION);
        const BOOL done = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        const DWORD error = GetLastError();
        EXPECT_TRUE(CloseHandle(token));
        return {done, error};
    }

    host::MemoryMachine machine;
    host::MemoryDisplay display;
    win32::Session session{machine, display, nullptr, win32::Journaling::On};
    win32::SessionScope scope{session};
};

// A restart reaches the machine only from a process that enabled its shutdown privilege, which
// it can only where the user holds it; the machine may still refuse.
TEST_F(Security, RestartNeedsTheShutdownPrivilegeEnabled) {
    const struct {
        const char* name;
        bool held;
        DWORD attributes;
        bool enable;  // whether the process sets the privilege at all
        bool granted;
        DWORD adjustError;
        BOOL restarts;
        DWORD restartError;
        bool reachesTheMachine;
    } cases[] = {
        {"never enabled", true, 0, false, true, 0, FALSE, ERROR_PRIVILEGE_NOT_HELD, false},
        {"enabled", true, SE_PRIVILEGE_ENABLED, true, true, ERROR_SUCCESS, TRUE, 0, true},
        {"enabled, the machine refuses", true, SE_PRIVILEGE_ENABLED, true, false, ERROR_SUCCESS, FALSE,
         ERROR_PRIVILEGE_NOT_HELD, true},
        {"not held by the user", false, SE_PRIVILEGE_ENABLED, true, true, ERROR_NOT_ALL_ASSIGNED, FALSE,
         ERROR_PRIVILEGE_NOT_HELD, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::MemoryMachine machine;
        machine.setShutdownPrivilegeHeld(c.held);
        machine.setRestartGranted(c.granted);
        win32::Session session{machine, display, nullptr, win32::Journaling::On};
        win32::SessionScope scope{session};
        if (c.enable) {
            EXPECT_EQ(setShutdownPrivilege(c.attributes), std::make_pair(TRUE, c.adjustError));
        }
        SetLastError(0);
        EXPECT_EQ(ExitWindowsEx(EWX_SHUTDOWN | EWX_REBOOT, 0), c.restarts);
        EXPECT_EQ(GetLastError(), c.restartError);
        EXPECT_EQ(machine.restartRequests(), c.reachesTheMachine ? std::vector<unsigned>{3} : std::vector<unsigned>{});
        EXPECT_EQ(win32::openKernelHandleCount(), 0u);
    }
}

// The privilege stays with the process once enabled, until it is disabled again; a logoff needs none.
TEST_F(Security, ThePrivilegeIsTheProcessesUntilDisabled) {
    setShutdownPrivilege(SE_PRIVILEGE_ENABLED);
    EXPECT_EQ(ExitWindowsEx(EWX_REBOOT, 0), TRUE);
    EXPECT_EQ(ExitWindowsEx(EWX_POWEROFF | EWX_FORCE, 0), TRUE);
    EXPECT_EQ(setShutdownPrivilege(0), std::make_pair(TRUE, DWORD(ERROR_SUCCESS)));
    EXPECT_EQ(ExitWindowsEx(EWX_REBOOT, 0), FALSE);
    EXPECT_EQ(ExitWindowsEx(EWX_LOGOFF, 0), TRUE);
    EXPECT_EQ(machine.restartRequests(), (std::vector<unsigned>{EWX_REBOOT, EWX_POWEROFF | EWX_FORCE, EWX_LOGOFF}));
    EXPECT_EQ(session.journal().only({"AdjustTokenPrivileges", "ExitWindowsEx"}),
              (std::vector<std::string>{"AdjustTokenPrivileges(" + std::to_string(session.newHandleValue() - 2) +
                                                ", 0, {19:2}, 0, NULL, NULL)",
                                        "ExitWindowsEx(2, 0)", "ExitWindowsEx(12, 0)",
                                        "AdjustTokenPrivileges(" + std::to_string(session.newHandleValue() - 2) +
                                                ", 0, {19:0}, 0, NULL, NULL)",
                                        "ExitWindowsEx(2, 0)", "ExitWindowsEx(0, 0)"}));
}

TEST_F(Security, CallsThatAreRefused) {
    HANDLE token = nullptr;
    LUID luid{};
    EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &luid));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_SUCH_PRIVILEGE));
    EXPECT_TRUE(LookupPrivilegeValueA(nullptr, "seshutdownprivilege", &luid)) << "names are not case-sensitive";
    EXPECT_FALSE(OpenProcessToken(HANDLE(1234u), TOKEN_ADJUST_PRIVILEGES, &token));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    // A token opened to be read only cannot be changed.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES privileges{1, {{luid, SE_PRIVILEGE_ENABLED}}};
    EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(CloseHandle(token));
    EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) << "a closed token";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_TRUE(machine.restartRequests().empty());
}

// The earlier state is handed back to a caller that asks; too small a buffer changes nothing.
TEST_F(Security, ThePreviousStateIsReturned) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
    TOKEN_PRIVILEGES privileges{1, {{{}, SE_PRIVILEGE_ENABLED}}};
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
    TOKEN_PRIVILEGES previous{};
    DWORD length = 0;
    EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &privileges, 4, &previous, &length));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(length, DWORD(sizeof previous));
    EXPECT_FALSE(win32::shutdownPrivilegeEnabled());
    EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, sizeof previous, &previous, &length));
    EXPECT_EQ(previous.PrivilegeCount, 1u);
    EXPECT_EQ(previous.Privileges[0].Attributes, 0u);
    EXPECT_TRUE(win32::shutdownPrivilegeEnabled());
    EXPECT_TRUE(AdjustTokenPrivileges(token, TRUE, nullptr, sizeof previous, &previous, &length));
    EXPECT_EQ(previous.Privileges[0].Attributes, SE_PRIVILEGE_ENABLED);
    EXPECT_FALSE(win32::shutdownPrivilegeEnabled());
    CloseHandle(token);
}

}  // namespace
