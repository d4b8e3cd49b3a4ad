// The two views of HKEY_LOCAL_MACHINE\Software on a 64-bit Windows, as a 32-bit program reaches
// them: its own 32-bit view under Software\WOW6432Node, the 64-bit one by asking for it.
#include <gtest/gtest.h>

#include <string>

#include "host/memory/memory_display.h"
#include "host/memory/memory_machine.h"
#include "win32api/errors.h"
#include "win32api/registry.h"
#include "win32/session.h"

namespace {

class RegistryViews : public ::testing::Test {
protected:
    explicit RegistryViews(host::WindowsKind kind = host::WindowsKind::Windows64Bit) {
        machine.setWindowsKind(kind);
        machine.seedRegistry(R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Vendor]
"Bits"="64"

[HKEY_LOCAL_MACHINE\Software\WOW6432Node\Vendor]
"Bits"="32"

[HKEY_LOCAL_MACHINE\Software\Classes\Shared]
"Bits"="both"
)");
    }

    // The "Bits" value of the key opened this way, or the open's error as text.
    std::string bits(HKEY root, const char* path, REGSAM access) {
        HKEY key = nullptr;
        if (LONG error = RegOpenKeyExA(root, path, 0, access, &key)) return "error " + std::to_string(error);
        char text[16] = {};
        DWORD size = sizeof text;
        const LONG error = RegQueryValueExA(key, "Bits", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        return error ? "error " + std::to_string(error) : std::string(text);
    }

    host::MemoryMachine machine;
    host::MemoryDisplay display;
    win32::Session session{machine, display, nullptr, win32::Journaling::On};
    win32::SessionScope scope{session};
};

TEST_F(RegistryViews, AThirtyTwoBitProgramSeesItsOwnViewUnlessItAsksForTheOther) {
    const struct {
        HKEY root;
        const char* path;
        REGSAM access;
        const char* bits;
    } cases[] = {
            {HKEY_LOCAL_MACHINE, "Software\\Vendor", KEY_READ, "32"},
            {HKEY_LOCAL_MACHINE, "SOFTWARE\\vendor\\", KEY_READ, "32"},
            {HKEY_LOCAL_MACHINE, "Software\\Vendor", KEY_READ | KEY_WOW64_32KEY, "32"},
            {HKEY_LOCAL_MACHINE, "Software\\Vendor", KEY_READ | KEY_WOW64_64KEY, "64"},
            // The 32-bit view's own place, named, is the same key in either view.
            {HKEY_LOCAL_MACHINE, "Software\\WOW6432Node\\Vendor", KEY_READ, "32"},
            {HKEY_LOCAL_MACHINE, "Software\\WOW6432Node\\Vendor", KEY_READ | KEY_WOW64_64KEY, "32"},
            // The classes are shared.
            {HKEY_LOCAL_MACHINE, "Software\\Classes\\Shared", KEY_READ, "both"},
            {HKEY_LOCAL_MACHINE, "Software\\Classes\\Shared", KEY_READ | KEY_WOW64_64KEY, "both"},
            {HKEY_CLASSES_ROOT, "Shared", KEY_READ, "both"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.access));
        EXPECT_EQ(bits(c.root, c.path, c.access), c.bits);
    }
}

// A handle names the key where it lies, so a key opened in a view is read and changed there;
// a subkey opened below it without a flag is in the program's own view again.
TEST_F(RegistryViews, CreateAndDeleteWorkInTheViewAsked) {
    HKEY software64 = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &software64), ERROR_SUCCESS);
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(created);
    const host::RegistryTree& tree = machine.registry(host::Hive::LocalMachine);
    EXPECT_TRUE(tree.keyExists("Software\\WOW6432Node\\New"));
    EXPECT_FALSE(tree.keyExists("Software\\New"));

    EXPECT_EQ(RegDeleteKeyExA(software64, "Vendor", KEY_WOW64_64KEY, 1), ERROR_INVALID_PARAMETER) << "reserved";
    EXPECT_EQ(RegDeleteKeyExA(software64, "Vendor", KEY_WOW64_64KEY, 0), ERROR_SUCCESS);
    EXPECT_FALSE(tree.keyExists("Software\\Vendor"));
    EXPECT_TRUE(tree.keyExists("Software\\WOW6432Node\\Vendor"));
    EXPECT_EQ(RegDeleteKeyExA(software64, "Vendor", KEY_WOW64_64KEY, 0), ERROR_FILE_NOT_FOUND);
    // Without a flag, below a handle of the 64-bit view: the program's own view.
    EXPECT_EQ(RegDeleteKeyA(software64, "Vendor"), ERROR_SUCCESS);
    EXPECT_FALSE(tree.keyExists("Software\\WOW6432Node\\Vendor"));
    RegCloseKey(software64);
    EXPECT_EQ(session.journal().only({"RegDeleteKeyExA"}).front(), "RegDeleteKeyExA(" + std::to_string(software64.value) +
                                                                      ", \"Vendor\", 0x100, 1)");
}

class RegistryOnA32BitWindows : public RegistryViews {
protected:
    RegistryOnA32BitWindows() : RegistryViews(host::WindowsKind::Windows32Bit) {}
};

// A 32-bit Windows has one view, which the flags do not change.
TEST_F(RegistryOnA32BitWindows, HasOneViewWhateverTheFlags) {
    for (REGSAM view : {REGSAM(0), KEY_WOW64_32KEY, KEY_WOW64_64KEY})
        EXPECT_EQ(bits(HKEY_LOCAL_MACHINE, "Software\\Vendor", KEY_READ | view), "64") << view;
    EXPECT_EQ(RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vendor", KEY_WOW64_64KEY, 0), ERROR_SUCCESS);
    EXPECT_FALSE(machine.registry(host::Hive::LocalMachine).keyExists("Software\\Vendor"));
}

}  // namespace
