#include "host/memory/memory_machine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace host {
namespace {

TEST(MemoryMachineRegistry, SeedSplitsHivesAndKeepsClassesUnderLocalMachine) {
    MemoryMachine machine;
    machine.seedRegistry(R"(Windows Registry Editor Version 5.00

[HKEY_CLASSES_ROOT\http\shell\open\command]
@="browser.exe"

[HKEY_CURRENT_USER\Software\Harnolt]
"Data"=hex:01,\
  02

[HKEY_LOCAL_MACHINE\Software\Harnolt]
"Path"="C:\\Harnolt"
)");
    // The empty value name is the key's default value, written as @ in the text.
    EXPECT_EQ(machine.registry(Hive::LocalMachine).value("Software\\Classes\\http\\shell\\open\\command", ""),
              regString("browser.exe"));
    // The second byte stands on a continuation line, so this also shows that such a line follows
    // its key into the right hive.
    EXPECT_EQ(machine.registry(Hive::CurrentUser).value("Software\\Harnolt", "Data"), regBinary({1, 2}));
    EXPECT_EQ(machine.registry(Hive::LocalMachine).value("Software\\Harnolt", "Path"), regString("C:\\Harnolt"));
    EXPECT_FALSE(machine.registry(Hive::CurrentUser).keyExists("Software\\Classes"));
    EXPECT_FALSE(machine.registry(Hive::LocalMachine).keyExists("Software\\Harnolt\\Data"));
}

TEST(MemoryMachineRegistry, MalformedSeedNamesTheLineAndChangesNoHive) {
    MemoryMachine machine;
    const std::string text = "Windows Registry Editor Version 5.00\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\A]\n"
                             "[HKEY_CURRENT_USER\\Software\\B]\n"
                             "\"x\"=dword:zz\n";
    try {
        machine.seedRegistry(text);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()).rfind("line 4:", 0), 0u) << e.what();
    }
    EXPECT_FALSE(machine.registry(Hive::LocalMachine).keyExists("Software\\A"));

    // An unknown root is passed on to the local machine merge, which throws.
    EXPECT_THROW(machine.seedRegistry("Windows Registry Editor Version 5.00\n[HKEY_USERS\\x]\n"),
                 std::invalid_argument);
}

TEST(MemoryMachineFiles, DeleteTellsMissingFileFromMissingFolder) {
    MemoryMachine machine;
    machine.addFile("C:\\Program Files\\Harnolt\\harnolt.exe");
    machine.addFile("C:/Program Files/Harnolt/locked.dll", FileState::InUse);
    machine.addFile("C:\\WINDOWS\\harnolt.ini", FileState::ReadOnly);

    EXPECT_TRUE(machine.hasFile("c:\\program files\\HARNOLT\\HARNOLT.EXE"));
    EXPECT_EQ(machine.deleteFile("C:\\PROGRAM FILES\\harnolt\\Locked.dll"), FileResult::InUse);
    EXPECT_EQ(machine.deleteFile("C:\\Windows\\HARNOLT.INI"), FileResult::AccessDenied);
    EXPECT_EQ(machine.deleteFile("c:/program files/harnolt/harnolt.exe"), FileResult::Deleted);
    EXPECT_FALSE(machine.hasFile("C:\\Program Files\\Harnolt\\harnolt.exe"));
    // The file is gone, but its folder was recorded when it was added, so the answer is not
    // PathNotFound.
    EXPECT_EQ(machine.deleteFile("C:\\Program Files\\Harnolt\\harnolt.exe"), FileResult::NotFound);
    EXPECT_EQ(machine.deleteFile("C:\\WINDOWS\\other.ini"), FileResult::NotFound);
    // Nothing was added directly in the root; a root counts as a known folder by itself.
    EXPECT_EQ(machine.deleteFile("C:\\other.ini"), FileResult::NotFound);
    EXPECT_EQ(machine.deleteFile("C:\\Nowhere\\other.ini"), FileResult::PathNotFound);
}

// The folders a program can see are folders: the root, the Windows folder, and any that holds
// a file, as well as those added.
TEST(MemoryMachineFiles, FoldersTheMachineKnowsAreFolders) {
    MemoryMachine machine;
    machine.addFile("C:\\Program Files\\Harnolt\\harnolt.exe");
    for (const char* folder : {"C:\\", "C:\\WINDOWS", "c:\\windows", "C:\\Program Files", "C:\\Program Files\\Harnolt"}) {
        auto attributes = machine.fileAttributes(folder);
        EXPECT_TRUE(attributes && attributes->directory) << folder;
    }
    EXPECT_FALSE(machine.fileAttributes("C:\\Program"));
    EXPECT_FALSE(machine.fileAttributes("C:\\Nowhere"));
    auto file = machine.fileAttributes("C:\\Program Files\\Harnolt\\harnolt.exe");
    EXPECT_TRUE(file && !file->directory);
}

TEST(MemoryMachineProcesses, StartsAllowedProgramsByNameOrCommandLine) {
    MemoryMachine machine;
    machine.allowStart("C:\\Program Files\\Browser\\browser.exe");
    const struct {
        std::optional<std::string> application;
        std::optional<std::string> commandLine;
        bool started;
    } cases[] = {
        {"c:\\program files\\browser\\BROWSER.EXE", std::nullopt, true},
        {std::nullopt, "\"C:\\Program Files\\Browser\\browser.exe\" http://x", true},
        {std::nullopt, "C:\\Program Files\\Browser\\browser.exe", false},  // the first word is C:\Program
        {"C:\\Program Files\\Browser\\other.exe", "C:\\Program Files\\Browser\\browser.exe", false},
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        ProcessRequest request;
        request.applicationName = c.application;
        request.commandLine = c.commandLine;
        ProcessStart start = machine.startProcess(request);
        EXPECT_EQ(start.started, c.started) << c.application.value_or("-") << " / " << c.commandLine.value_or("-");
        EXPECT_EQ(start.error, c.started ? 0u : 2u);
    }
    // A program in a folder that is not there.
    ProcessRequest nowhere;
    nowhere.applicationName = "C:\\Nowhere\\browser.exe";
    EXPECT_EQ(machine.startProcess(nowhere).error, 3u);
    ASSERT_EQ(machine.starts().size(), std::size(cases) + 1);
    EXPECT_EQ(machine.starts()[1].request.commandLine, cases[1].commandLine);
    EXPECT_NE(machine.starts()[0].result.processId, machine.starts()[1].result.processId);

    machine.setStartError(193);
    EXPECT_EQ(machine.startProcess({}).error, 193u);
}

}  // namespace
}  // namespace host
