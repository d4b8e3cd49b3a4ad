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

// A read of one key shows that key's values as readRegistry does, its keys above it, and never
// another hive's; a key that is not there is an answer too, not a failure.
TEST_P(MachineContract, ReadOfOneKeyShowsItAsTheWholeHiveDoes) {
    under->seedRegistry(std::string(kSeed) + R"(
[HKEY_LOCAL_MACHINE\Software\Harnolt\Deep\Er]
"Name"="deep"
)");
    under->makeHiveReadOnly(Hive::LocalMachine);
    const struct {
        Hive hive;
        const char* key;
        const char* name;
        std::optional<RegistryValue> expected;
        bool keyThere;
    } reads[] = {
        {Hive::LocalMachine, "Software\\Harnolt", "Path", regString("C:\\Harnolt"), true},
        {Hive::LocalMachine, "SOFTWARE\\harnolt\\deep\\ER", "name", regString("deep"), true},
        {Hive::CurrentUser, "Software\\Harnolt", "Count", regDword(2), true},
        {Hive::CurrentUser, "Software\\Harnolt", "Path", std::nullopt, true},
        {Hive::CurrentUser, "Software\\Harnolt\\Deep\\Er", "Name", std::nullopt, false},
        {Hive::LocalMachine, "Software\\Missing", "Path", std::nullopt, false},
    };
    for (const auto& r : reads) {
        std::optional<RegistryValue> whole = readValue(machine(), r.hive, r.key, r.name);
        std::optional<RegistryValue> one;
        bool keyThere = false, aboveThere = false;
        int calls = 0;
        EXPECT_EQ(machine().readRegistryKey(r.hive, r.key,
                                            [&](const RegistryTree& tree) {
                                                ++calls;
                                                one = tree.value(r.key, r.name);
                                                keyThere = tree.keyExists(r.key);
                                                aboveThere = tree.keyExists("Software");
                                            }),
                  RegistryStatus::Ok)
            << r.key;
        EXPECT_EQ(calls, 1) << r.key;
        EXPECT_EQ(one, r.expected) << r.key << " " << r.name;
        EXPECT_EQ(one, whole) << r.key << " as the whole hive shows it";
        EXPECT_EQ(keyThere, r.keyThere) << r.key;
        EXPECT_TRUE(aboveThere) << r.key;
    }
}

TEST_P(MachineContract, FileAttributesTellFilesFoldersAndReadOnlyApart) {
    under->addDirectory("C:\\Data\\Sub");
    under->addFile("C:\\Data\\one.txt");
    under->addFile("C:\\Data\\locked.txt", true);
    const struct {
        const char* path;
        std::optional<FileAttributes> expected;
    } cases[] = {
        {"C:\\Data\\one.txt", FileAttributes{}},
        {"c:/DATA//sub\\..\\ONE.TXT", FileAttributes{}},
        {"C:\\Data\\locked.txt", FileAttributes{.readOnly = true}},
        {"C:\\Data", FileAttributes{.directory = true}},
        {"C:\\Data\\Sub\\", FileAttributes{.directory = true}},
        {"C:\\Data\\missing.txt", std::nullopt},
        {"C:\\Missing\\one.txt", std::nullopt},
        {"one.txt", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<FileAttributes> got = machine().fileAttributes(c.path);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.path;
        if (!got) continue;
        EXPECT_EQ(got->directory, c.expected->directory) << c.path;
        EXPECT_EQ(got->readOnly, c.expected->readOnly) << c.path;
    }
}

// A file a program cannot delete now goes at the next start, when the user may change the
// machine-wide settings that hold the request; otherwise it is refused and stays.
TEST_P(MachineContract, DeletionAtRestartIsArrangedOnlyForWhoMayChangeTheMachine) {
    under->seedRegistry(kSeed);
    under->addDirectory("C:\\Data");
    under->addFile("C:\\Data\\one.txt");
    under->addFile("C:\\Data\\kept.txt", true);
    under->addFile("C:\\Data\\refused.txt", true);
    EXPECT_TRUE(machine().deleteFileAtRestart("C:\\Data\\one.txt"));
    EXPECT_TRUE(under->goneByNextStart("C:\\Data\\one.txt"));
    EXPECT_TRUE(machine().deleteFileAtRestart("C:\\Data\\kept.txt"));
    EXPECT_TRUE(under->goneByNextStart("C:\\Data\\kept.txt"));

    under->makeHiveReadOnly(Hive::LocalMachine);
    EXPECT_FALSE(machine().deleteFileAtRestart("C:\\Data\\refused.txt"));
    EXPECT_FALSE(under->goneByNextStart("C:\\Data\\refused.txt"));
    EXPECT_TRUE(under->fileExists("C:\\Data\\refused.txt"));
}

// Every user of a workstation holds the shutdown privilege; the machine then answers the request.
TEST_P(MachineContract, RestartIsDoneWhenGrantedAndRefusedOtherwise) {
    EXPECT_TRUE(machine().holdsShutdownPrivilege());
    under->arrangeRestart(false);
    EXPECT_FALSE(machine().requestRestart(2));
    under->arrangeRestart(true);
    EXPECT_TRUE(machine().requestRestart(2));
    EXPECT_TRUE(under->restarted());
}

// The kind of Windows is the machine's own for its life: a registry that holds keys of another
// kind's layout (a copied 64-bit Software\WOW6432Node) changes neither it nor the keys' place.
TEST_P(MachineContract, TheKindOfWindowsIsTheMachinesOwnWhateverItsRegistryHolds) {
    const WindowsKind kind = machine().windowsKind();
    under->seedRegistry(std::string(kSeed) + R"(
[HKEY_LOCAL_MACHINE\Software\WOW6432Node\Harnolt]
"Path"="C:\\Other"
)");
    EXPECT_EQ(machine().windowsKind(), kind);
    EXPECT_EQ(readValue(machine(), Hive::LocalMachine, "Software\\WOW6432Node\\Harnolt", "Path"),
              regString("C:\\Other"));
    EXPECT_EQ(readValue(machine(), Hive::LocalMachine, "Software\\Harnolt", "Path"), regString("C:\\Harnolt"));
    EXPECT_EQ(machine().windowsKind(), kind);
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
