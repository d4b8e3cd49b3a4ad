#include "win32api/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/memory/memory_display.h"
#include "host/memory/memory_machine.h"
#include "win32api/errors.h"
#include "win32/session.h"

namespace {

class Registry : public ::testing::Test {
protected:
    // Runs after the members below are built, so the machine and session already exist. The tests
    // rely on these values: dword 0000002a is 42, "Empty" has no bytes, and Harnolt has a Plugins
    // subkey under HKEY_LOCAL_MACHINE but none under HKEY_CURRENT_USER.
    Registry() {
        machine.seedRegistry(R"(Windows Registry Editor Version 5.00

[HKEY_CLASSES_ROOT\http\shell\open\command]
@="\"C:\\Browser\\browser.exe\" \"%1\""

[HKEY_LOCAL_MACHINE\Software\Harnolt]
"Path"="C:\\Harnolt"
"Count"=dword:0000002a
"Empty"=hex:

[HKEY_LOCAL_MACHINE\Software\Harnolt\Plugins]

[HKEY_CURRENT_USER\Software\Harnolt]
"Hotkey"=dword:0000007b
)");
    }

    // A failed open is reported with its path but doesn't stop the test, because EXPECT, unlike
    // ASSERT, carries on and can be used in a function that returns a value.
    HKEY open(HKEY root, const char* path, REGSAM access = KEY_READ) {
        HKEY key;
        EXPECT_EQ(RegOpenKeyExA(root, path, 0, access, &key), ERROR_SUCCESS) << path;
        return key;
    }

    // Folds a failure into the text as "error N", so one EXPECT_EQ can check either a value or a
    // status. Text longer than 99 characters doesn't fit the buffer and comes back as an error.
    std::string queryText(HKEY key, const char* name) {
        char buffer[100] = {};
        DWORD type = 0, size = sizeof buffer;
        LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        if (status != ERROR_SUCCESS) return "error " + std::to_string(status);
        EXPECT_EQ(type, REG_SZ);
        EXPECT_EQ(size, std::strlen(buffer) + 1) << "text comes with its NUL";
        return buffer;
    }

    // Returns a reference to the machine's tree rather than a snapshot; a test that needs the
    // earlier state must copy it.
    host::RegistryTree& hklm() { return machine.registry(host::Hive::LocalMachine); }

    // The order of these members matters: the session is built from the machine and display, and
    // the scope from the session. Destruction runs the other way, so the scope ends before the
    // session does.
    host::MemoryMachine machine;
    host::MemoryDisplay display;
    win32::Session session{machine, display, nullptr, win32::Journaling::On};
    win32::SessionScope scope{session};
};

TEST_F(Registry, ClassesRootIsLocalMachineSoftwareClasses) {
    HKEY command = open(HKEY_CLASSES_ROOT, "HTTP\\Shell\\Open\\Command");
    EXPECT_EQ(queryText(command, nullptr), "\"C:\\Browser\\browser.exe\" \"%1\"");
    // Null and the empty string both name the default value, the one written as @= in the seed.
    EXPECT_EQ(queryText(command, ""), "\"C:\\Browser\\browser.exe\" \"%1\"");

    HKEY created;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "harnolt", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &created, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    EXPECT_TRUE(hklm().keyExists("Software\\Classes\\harnolt"));
    // The new key counts against the local machine hive, since HKEY_CLASSES_ROOT has no hive of
    // its own.
    EXPECT_EQ(machine.registryChangeCount(host::Hive::LocalMachine), 1);
}

TEST_F(Registry, OpenFindsKeysWithoutRegardToCase) {
    // One trailing backslash is accepted, while a leading or doubled one makes a bad path. A null
    // or empty path opens the root itself. The last root is one past HKEY_LOCAL_MACHINE and
    // matches none of the three defined handles.
    const struct {
        HKEY root;
        const char* path;
        LSTATUS expected;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, "software\\HARNOLT", ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, "Software\\Harnolt\\", ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, "", ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, nullptr, ERROR_SUCCESS},
        {HKEY_CURRENT_USER, "Software\\Harnolt\\Plugins", ERROR_FILE_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, "Software\\Nope", ERROR_FILE_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, "\\Software\\Harnolt", ERROR_BAD_PATHNAME},
        {HKEY_LOCAL_MACHINE, "Software\\\\Harnolt", ERROR_BAD_PATHNAME},
        {HKEY(0x80000003u), "Software", ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        // Starts out nonzero so that the check on bool(key) proves a failed open clears the handle
        // instead of leaving it untouched.
        HKEY key(0xDEADu);
        EXPECT_EQ(RegOpenKeyExA(c.root, c.path, 0, KEY_READ, &key), c.expected) << (c.path ? c.path : "NULL");
        EXPECT_EQ(bool(key), c.expected == ERROR_SUCCESS);
    }
}

TEST_F(Registry, NullOrEmptySubKeyOpensTheSameKeyAgain) {
    HKEY harnolt = open(HKEY_LOCAL_MACHINE, "Software\\Harnolt");
    HKEY again = open(harnolt, nullptr);
    HKEY third = open(harnolt, "");
    // Each open gives a handle of its own, even for the same key, which is why closing the first
    // one below leaves the others usable.
    EXPECT_NE(again, harnolt);
    EXPECT_NE(third, again);
    EXPECT_EQ(queryText(third, "path"), "C:\\Harnolt");
    EXPECT_EQ(RegCloseKey(harnolt), ERROR_SUCCESS);
    EXPECT_EQ(queryText(again, "Path"), "C:\\Harnolt");
}

TEST_F(Registry, QueryReportsTypeSizeAndShortBuffers) {
    HKEY key = open(HKEY_LOCAL_MACHINE, "Software\\Harnolt");
    DWORD type = 0, size = 0;
    // With null data the call succeeds and only fills in the type and size.
    ASSERT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 11u);  // "C:\Harnolt" and its NUL

    // Ten characters and the NUL fill this buffer exactly; capacity equal to the size is enough.
    char exact[11];
    size = sizeof exact;
    ASSERT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), &size), ERROR_SUCCESS);
    EXPECT_STREQ(exact, "C:\\Harnolt");
    EXPECT_EQ(size, 11u);

    // One byte too few. The size must come back as the 11 bytes needed, not the 10 offered, so
    // that a caller can allocate and try again.
    char shortBuffer[10];
    size = sizeof shortBuffer;
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(shortBuffer), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 11u);

    // A program that wants text but finds a number learns the type and the size.
    type = REG_SZ;
    DWORD number = 0;
    size = sizeof number;
    ASSERT_EQ(RegQueryValueExA(key, "COUNT", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(number, 42u);
    EXPECT_EQ(size, 4u);

    // A value no result here could have, so the 0 checked below must have been written by the
    // call.
    size = 99;
    EXPECT_EQ(RegQueryValueExA(key, "Empty", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 0u);

    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND)
        << "the key has no default value";
    // Data without a size pointer gives no capacity to check against, so the call is refused even
    // though the value exists.
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(&number), nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, SetValueStoresTextWithItsNul) {
    HKEY key = open(HKEY_CURRENT_USER, "Software\\Harnolt", KEY_ALL_ACCESS);
    const char withNul[] = "C:\\Program Files\\Harnolt";
    ASSERT_EQ(RegSetValueExA(key, "Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(withNul), sizeof withNul),
              ERROR_SUCCESS);
    // Passes three bytes and leaves the NUL out. The checks below expect both texts to equal what
    // host::regString builds, so the stored form doesn't depend on whether the caller counted the
    // terminator.
    ASSERT_EQ(RegSetValueExA(key, "NoNul", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
    const DWORD number = 7;
    // Overwrites the seeded "Hotkey" in spite of the different case. The value keeps its first
    // spelling and its place in the order, as the list of names below shows.
    ASSERT_EQ(RegSetValueExA(key, "hotkey", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);

    const host::RegistryTree& hkcu = machine.registry(host::Hive::CurrentUser);
    EXPECT_EQ(hkcu.value("Software\\Harnolt", "Dir"), host::regString(withNul));
    EXPECT_EQ(hkcu.value("Software\\Harnolt", "NoNul"), host::regString("abc"));
    EXPECT_EQ(hkcu.value("Software\\Harnolt", "Hotkey"), host::regDword(7));
    // Values keep the order they were first set in; the seeded one came first.
    EXPECT_EQ(hkcu.valueNames("Software\\Harnolt"), std::vector<std::string>({"Hotkey", "Dir", "NoNul"}));
    // Two new values and one overwrite: each successful set is one change.
    EXPECT_EQ(machine.registryChangeCount(host::Hive::CurrentUser), 3);

    ASSERT_EQ(RegDeleteValueA(key, "DIR"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "Dir"), ERROR_FILE_NOT_FOUND);
    // Null data with a nonzero size is an error of its own, ERROR_NOACCESS, and not a request for
    // an empty value.
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
}

// In a read-only hive the refusal comes as soon as a key is opened with a writing right, before
// any write is tried.
TEST_F(Registry, WriteAccessNeedsAWritableHive) {
    machine.setRegistryWritable(host::Hive::LocalMachine, false);
    // DELETE_ACCESS alone is enough to count as writing. KEY_READ must still pass although it
    // shares READ_CONTROL with KEY_WRITE, so the check can't be a plain overlap with KEY_WRITE.
    const struct {
        HKEY root;
        REGSAM access;
        LSTATUS expected;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, KEY_WRITE, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE | DELETE_ACCESS, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, KEY_READ, ERROR_SUCCESS},
        {HKEY_CURRENT_USER, KEY_ALL_ACCESS, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        HKEY key;
        EXPECT_EQ(RegOpenKeyExA(c.root, "Software\\Harnolt", 0, c.access, &key), c.expected)
            << std::hex << c.access;
        HKEY created;
        // The key already exists, so creating it amounts to opening it and follows the same access
        // rule.
        EXPECT_EQ(RegCreateKeyExA(c.root, "Software\\Harnolt", 0, nullptr, 0, c.access, nullptr, &created, nullptr),
                  c.expected)
            << std::hex << c.access;
    }
    HKEY created;
    // Asking for KEY_READ doesn't help here: the key is missing, and adding it is itself a write.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_READ, nullptr, &created, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "x", 0, REG_BINARY, nullptr, 0), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(hklm().keyExists("Software\\New"));
    EXPECT_EQ(machine.registryChangeCount(host::Hive::LocalMachine), 0);
}

TEST_F(Registry, AHandleOpenedForReadingCannotWriteButMayDeleteASubkey) {
    HKEY key = open(HKEY_LOCAL_MACHINE, "Software\\Harnolt", KEY_READ);
    const DWORD one = 1;
    HKEY created;
    EXPECT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(key, "Count"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExA(key, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
              ERROR_ACCESS_DENIED);
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(key, "Plugins", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, &disposition),
              ERROR_SUCCESS) << "opening an existing key needs no right on its parent";
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));

    HKEY queryOnly = open(HKEY_LOCAL_MACHINE, "Software\\Harnolt", KEY_SET_VALUE);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(queryOnly, "Count", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);

    EXPECT_EQ(hklm().value("Software\\Harnolt", "Count"), host::regDword(42));
    EXPECT_TRUE(hklm().keyExists("Software\\Harnolt\\Plugins"));
    EXPECT_EQ(machine.registryChangeCount(host::Hive::LocalMachine), 0);

    // Deleting a subkey does not depend on the parent handle's rights.
    EXPECT_EQ(RegDeleteKeyA(key, "Plugins"), ERROR_SUCCESS);
    EXPECT_FALSE(hklm().keyExists("Software\\Harnolt\\Plugins"));
}

TEST_F(Registry, DeleteKeyRemovesOnlyLeafKeys) {
    HKEY software = open(HKEY_LOCAL_MACHINE, "Software", KEY_ALL_ACCESS);
    // Harnolt still has the Plugins subkey, and a key with subkeys is refused rather than deleted
    // with its tree.
    EXPECT_EQ(RegDeleteKeyA(software, "Harnolt"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(software, "Harnolt\\Missing"), ERROR_FILE_NOT_FOUND);
    // Null is a bad parameter here, unlike in an open, where it means the key itself. An empty
    // name does mean the key itself, and the roots refuse to be deleted.
    EXPECT_EQ(RegDeleteKeyA(software, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);

    // Kept open across the deletion to show that the handle then reports ERROR_KEY_DELETED, not an
    // invalid handle.
    HKEY plugins = open(HKEY_LOCAL_MACHINE, "Software\\Harnolt\\Plugins");
    ASSERT_EQ(RegDeleteKeyA(software, "HARNOLT\\plugins"), ERROR_SUCCESS);
    EXPECT_FALSE(hklm().keyExists("Software\\Harnolt\\Plugins"));
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(plugins, nullptr, nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);

    // With Plugins gone Harnolt is a leaf, and its values don't stand in the way.
    ASSERT_EQ(RegDeleteKeyA(software, "Harnolt"), ERROR_SUCCESS);
    EXPECT_FALSE(hklm().keyExists("Software\\Harnolt"));
    // Only the two successful deletions count; the refused ones above left no change.
    EXPECT_EQ(machine.registryChangeCount(host::Hive::LocalMachine), 2);
}

TEST_F(Registry, ClosedAndUnknownHandlesAreInvalid) {
    HKEY key = open(HKEY_LOCAL_MACHINE, "Software\\Harnolt");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    DWORD size = 0;
    HKEY sub;
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(key, "Plugins", 0, KEY_READ, &sub), ERROR_INVALID_HANDLE);
    // Closing twice is an error for an ordinary handle, but not for a predefined root, as the last
    // two calls show.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY(12345u)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS) << "the roots stay open";
}

TEST_F(Registry, EveryCallLeavesOneJournalLine) {
    // Starts from an empty journal, because the whole list of lines is compared below.
    session.journal().clear();
    HKEY key;
    RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, KEY_READ, &key);
    char buffer[260];
    DWORD size = sizeof buffer;
    // The journal shows the capacity passed in, 260, not the size written back. The next call has
    // null data, so its line shows NULL in that place.
    RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, &size);
    RegCloseKey(key);
    HKEY created;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Harnolt", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr);
    const char text[] = "C:\\x";
    const DWORD number = 5;
    // Text is journaled in quotes and a REG_DWORD as its number, each followed by its size: "C:\x"
    // is four characters and a NUL, hence 5.
    RegSetValueExA(created, "Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegSetValueExA(created, "N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    RegDeleteValueA(created, "Dir");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Harnolt\\Plugins");

    // Ordinary handles are journaled by number, which is known only at run time; the predefined
    // roots appear by name.
    const std::string k = std::to_string(key.value);
    const std::string c = std::to_string(created.value);
    EXPECT_EQ(session.journal().lines(), (std::vector<std::string>{
        "RegOpenKeyExA(HKEY_CLASSES_ROOT, \"http\\shell\\open\\command\", 0, 0x20019)",
        "RegQueryValueExA(" + k + ", NULL, 260)",
        "RegQueryValueExA(" + k + ", \"x\", NULL)",
        "RegCloseKey(" + k + ")",
        "RegCreateKeyExA(HKEY_CURRENT_USER, \"Software\\Harnolt\", 0, NULL, 0, 0xF003F, NULL)",
        "RegSetValueExA(" + c + ", \"Dir\", 0, 1, \"C:\\x\", 5)",
        "RegSetValueExA(" + c + ", \"N\", 0, 4, 5, 4)",
        "RegDeleteValueA(" + c + ", \"Dir\")",
        "RegDeleteKeyA(HKEY_LOCAL_MACHINE, \"Software\\Harnolt\\Plugins\")",
    }));
}

}  // namespace

namespace {

// Every function that writes makes one update, and a failed update is its error with the hive
// left as it was.
struct WritingCall {
    const char* name;
    // Opens whatever key it needs on each run, so the same entry works both while updates fail and
    // afterwards.
    std::function<LSTATUS()> call;
};

// The calls touch different keys and values, so all four can succeed one after another on the same
// hive. RegCreateKeyExA must stay first, because the damaged hive test takes it with front().
std::vector<WritingCall> writingCalls() {
    // Captured by value below, since the returned functions outlive this local. Opening a key
    // isn't an update, so it still works while updates are set to fail.
    auto openHarnolt = [] {
        HKEY key = nullptr;
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Harnolt", 0, KEY_ALL_ACCESS, &key);
        return key;
    };
    return {
        {"RegCreateKeyExA",
         [] {
             HKEY key;
             return RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &key, nullptr);
         }},
        {"RegSetValueExA",
         [openHarnolt] {
             DWORD v = 7;
             return RegSetValueExA(openHarnolt(), "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
         }},
        {"RegDeleteKeyA", [openHarnolt] { return RegDeleteKeyA(openHarnolt(), "Plugins"); }},
        {"RegDeleteValueA", [openHarnolt] { return RegDeleteValueA(openHarnolt(), "Path"); }},
    };
}

TEST_F(Registry, WritingCallsReportAFailedUpdateAndChangeNothing) {
    // A copy, not a reference: hklm() refers to the machine's tree, and comparing that with itself
    // would prove nothing.
    const host::RegistryTree before = hklm();
    machine.setRegistryUpdatesFail(host::Hive::LocalMachine, true);
    for (const WritingCall& c : writingCalls()) {
        EXPECT_EQ(c.call(), ERROR_REGISTRY_IO_FAILED) << c.name;
        EXPECT_TRUE(hklm() == before) << c.name;
    }
    EXPECT_EQ(machine.registryChangeCount(host::Hive::LocalMachine), 0);

    machine.setRegistryUpdatesFail(host::Hive::LocalMachine, false);
    // The same four calls now succeed, which shows that the failures above came from the switch
    // and not from bad arguments.
    for (const WritingCall& c : writingCalls()) EXPECT_EQ(c.call(), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(machine.registryChangeCount(host::Hive::LocalMachine), 4) << "one update each";
}

TEST_F(Registry, DamagedHiveFailsEveryOpenWithBadDb) {
    // Opened before the damage, to show that existing handles fail too. The local hides the helper
    // of the same name, hence this->open.
    HKEY open = this->open(HKEY_LOCAL_MACHINE, "Software\\Harnolt");
    machine.setRegistryDamaged(host::Hive::LocalMachine, true);
    HKEY key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(queryText(open, "Path"), "error " + std::to_string(ERROR_BADDB));
    EXPECT_EQ(writingCalls().front().call(), ERROR_BADDB) << "creating a key";
    DWORD v = 1;
    EXPECT_EQ(RegSetValueExA(open, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_BADDB);
    // "Missing" isn't in this hive, so ERROR_FILE_NOT_FOUND is a real answer from a healthy hive,
    // where a damaged one would give ERROR_BADDB.
    EXPECT_EQ(queryText(this->open(HKEY_CURRENT_USER, "Software\\Harnolt"), "Missing"),
              "error " + std::to_string(ERROR_FILE_NOT_FOUND))
        << "the other hive still answers";
}

}  // namespace
