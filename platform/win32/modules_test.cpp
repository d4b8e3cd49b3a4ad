#include "win32api/modules.h"

#include <gtest/gtest.h>

#include "host/memory/memory_display.h"
#include "host/memory/memory_machine.h"
#include "win32api/errors.h"
#include "win32api/registry.h"
#include "win32api/security.h"
#include "win32/session.h"

namespace {

using IsWow64ProcessFunction = BOOL (*)(HANDLE, PBOOL);

// What a program that looks the late functions up finds on each kind of Windows.
TEST(Modules, TheLateFunctionsAreThereWhereTheWindowsHasThem) {
    const struct {
        host::WindowsKind kind;
        bool found;
        BOOL wow64;
    } cases[] = {
            {host::WindowsKind::Early32Bit, false, FALSE},
            {host::WindowsKind::Windows32Bit, true, FALSE},
            {host::WindowsKind::Windows64Bit, true, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        host::MemoryMachine machine;
        machine.setWindowsKind(c.kind);
        host::MemoryDisplay display;
        win32::Session session{machine, display, nullptr, win32::Journaling::On};
        win32::SessionScope scope{session};

        const HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
        const HMODULE advapi = GetModuleHandleA("advapi32");
        ASSERT_TRUE(kernel && advapi);
        const FARPROC isWow64 = GetProcAddress(kernel, "IsWow64Process");
        EXPECT_EQ(isWow64 != nullptr, c.found);
        EXPECT_EQ(GetProcAddress(advapi, "RegDeleteKeyExA") != nullptr, c.found);
        EXPECT_EQ(GetProcAddress(advapi, "IsWow64Process"), nullptr) << "another module's function";
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
        if (!isWow64) continue;
        BOOL wow64 = 2;
        EXPECT_TRUE(reinterpret_cast<IsWow64ProcessFunction>(reinterpret_cast<void (*)()>(isWow64))(GetCurrentProcess(), &wow64));
        EXPECT_EQ(wow64, c.wow64);
    }
}

TEST(Modules, OnlyTheLoadedSystemModulesAreFound) {
    host::MemoryMachine machine;
    host::MemoryDisplay display;
    win32::Session session{machine, display, nullptr, win32::Journaling::On};
    win32::SessionScope scope{session};
    EXPECT_EQ(GetModuleHandleA(nullptr), session.instance());
    EXPECT_EQ(GetModuleHandleA("winmm.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(session.instance(), "IsWow64Process"), nullptr);
    EXPECT_EQ(GetProcAddress(GetModuleHandleA("kernel32"), "iswow64process"), nullptr) << "names are case-sensitive";
    BOOL wow64 = FALSE;
    EXPECT_FALSE(IsWow64Process(HANDLE(77u), &wow64));
}

}  // namespace
