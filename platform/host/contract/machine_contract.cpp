/*
 * Checks a machine back end against one set of expected answers for registry, Windows directory,
 * file deletion and process start. A test arranges the fresh machine through `under`, acts through
 * machine(), and then judges the returned status together with what can be read back. The registry
 * tests share one seed text and one read helper, so a refused or abandoned update shows up as an
 * unchanged value.
 */
#include "host/contract/machine_contract.h"

#include <optional>

#include "host/windows_path.h"

namespace host::contract {

// GoogleTest builds test names from this, so a back end's name must be unique and hold only
// letters, digits and underscores.
std::string machineContractName(const ::testing::TestParamInfo<MachineContractParam>& info) { return info.param.name; }

namespace {

// Backslashes are doubled because .reg syntax escapes them inside quoted strings: the stored Path
// reads back as C:\Harnolt. The dword digits are hexadecimal.
constexpr const char* kSeed = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Harnolt]
"Path"="C:\\Harnolt"

[HKEY_CURRENT_USER\Software\Harnolt]
"Count"=dword:00000002
)";

// The tree is reachable only inside the callback, so the value is copied out through the capture.
// An absent key or value gives an empty optional, as does a read that does not run the callback;
// pass status to tell these apart.
std::optional<RegistryValue> readValue(Machine& m, Hive hive, const std::string& key, const std::string& name,
                                       RegistryStatus* status = nullptr) {
    std::optional<RegistryValue> value;
    RegistryStatus s = m.readRegistry(hive, [&](const RegistryTree& tree) { value = tree.value(key, name); });
    if (status) *status = s;
    return value;
}

TEST_P(MachineContract, RegistryUpdateIsReadBackAndAnUnchangedUpdateStoresNothing) {
    under->seedRegistry(kSeed);
    EXPECT_EQ(readValue(machine(), Hive::LocalMachine, "Software\\Harnolt", "Path"), regString("C:\\Harnolt"));
    EXPECT_EQ(readValue(machine(), Hive::CurrentUser, "software\\HARNOLT", "count"), regDword(2)) << "any case";

    EXPECT_EQ(machine().updateRegistry(Hive::CurrentUser,
                                       [](RegistryTree& t) { return t.setValue("Software\\Harnolt", "New", regDword(7)); }),
              RegistryStatus::Ok);
    EXPECT_EQ(readValue(machine(), Hive::CurrentUser, "Software\\Harnolt", "New"), regDword(7));
    EXPECT_FALSE(readValue(machine(), Hive::LocalMachine, "Software\\Harnolt", "New")) << "the other hive is apart";

    // A change that answers false is not stored, whatever it did to the tree it was given.
    EXPECT_EQ(machine().updateRegistry(Hive::CurrentUser, [](RegistryTree& t) {
        // The whole key is deleted from the tree handed in, so if the back end stored it despite
        // the false, the next read of New would find nothing instead of 7.
        t.deleteKey("Software\\Harnolt");
        return false;
    }),
              RegistryStatus::Ok);
    EXPECT_EQ(readValue(machine(), Hive::CurrentUser, "Software\\Harnolt", "New"), regDword(7));
}

TEST_P(MachineContract, ReadOnlyHiveIsReadButRefusesUpdates) {
    under->seedRegistry(kSeed);
    under->makeHiveReadOnly(Hive::LocalMachine);
    EXPECT_FALSE(machine().mayWriteRegistry(Hive::LocalMachine));
    EXPECT_TRUE(machine().mayWriteRegistry(Hive::CurrentUser));
    EXPECT_EQ(machine().updateRegistry(Hive::LocalMachine,
                                       [](RegistryTree& t) { return t.deleteValue("Software\\Harnolt", "Path"); }),
              RegistryStatus::AccessDenied);
    EXPECT_EQ(readValue(machine(), Hive::LocalMachine, "Software\\Harnolt", "Path"), regString("C:\\Harnolt"));
}

TEST_P(MachineContract, WindowsDirectoryIsAPathOnADrive) {
    auto directory = machine().windowsDirectory();
    ASSERT_TRUE(directory);
    auto parsed = parseWindowsPath(*directory);
    ASSERT_TRUE(parsed) << *directory;
    EXPECT_EQ(parsed->drive, 'C');
}

TEST_P(MachineContract, DeleteFileAnswersByWindowsPathRules) {
    under->addDirectory("C:\\Data");
    under->addFile("C:\\Data\\one.txt");
    under->addFile("C:\\Data\\two.txt");
    under->addFile("C:\\Data\\locked.txt", true);
    // Order matters: the first row removes one.txt, so the same path then answers NotFound. The
    // third row mixes case, slashes and a doubled separator, and steps through a "sub" that was
    // not added, yet still resolves to C:\Data\two.txt. A missing parent directory gives
    // PathNotFound, not NotFound.
    const struct {
        const char* path;
        FileResult expected;
    } cases[] = {
        {"C:\\Data\\one.txt", FileResult::Deleted},
        {"C:\\Data\\one.txt", FileResult::NotFound},
        {"c:/DATA//sub\\..\\TWO.TXT", FileResult::Deleted},
        {"C:\\Data\\locked.txt", FileResult::AccessDenied},
        {"C:\\Missing\\one.txt", FileResult::PathNotFound},
        {"C:\\Data", FileResult::AccessDenied},
        {"one.txt", FileResult::PathNotFound},
        {"\\\\server\\share\\one.txt", FileResult::PathNotFound},
    };
    for (const auto& c : cases) EXPECT_EQ(machine().deleteFile(c.path), c.expected) << c.path;
    EXPECT_FALSE(under->fileExists("C:\\Data\\two.txt"));
    EXPECT_TRUE(under->fileExists("C:\\Data\\locked.txt"));
}

TEST_P(MachineContract, ProcessStartsOrSaysWhyNot) {
    ProcessRequest request;
    request.applicationName = under->startableProgram();
    ProcessStart started = machine().startProcess(request);
    EXPECT_TRUE(started.started);
    EXPECT_NE(started.processId, 0u);

    ProcessRequest byCommandLine;
    // The program is quoted so that a space in its path does not split it from the arguments.
    byCommandLine.commandLine = "\"" + under->startableProgram() + "\" one \"two three\"";
    EXPECT_TRUE(machine().startProcess(byCommandLine).started);

    ProcessRequest missing;
    missing.applicationName = "C:\\Nowhere\\missing.exe";
    ProcessStart refused = machine().startProcess(missing);
    EXPECT_FALSE(refused.started);
    EXPECT_NE(refused.error, 0u);
}

}  // namespace
}  // namespace host::contract
