// The uninstaller on the real machine: a prefix on disk set up by harnolt-prefix install, with the
// memory display and a scripted user.
#include <gtest/gtest.h>

#include "testing/run_harness.h"
#include "win32/resource_module.h"
#include "host/posix/posix_machine.h"
#include "host/posix/prefix.h"
#include "host/posix/test_prefix.h"
#include "mfc/afxwin.h"
#include "removal_sequence.h"
#include "resource.h"
#include "win32/session.h"

namespace uninstaller_test {
namespace {

using host::posix::test::readFile;
using host::posix::test::waitFor;

// Relative to the local machine hive. The removal table spells the same keys "SoftWare\MicroSoft";
// registry key names ignore case, so both spellings reach one key.
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harnolt";
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class UninstallerOnRealMachine : public ::testing::Test {
protected:
    host::posix::test::TempFolder folder;
    std::string prefix = folder.path() + "/prefix";
    std::string windows = prefix + "/drive_c/windows";
    std::string records = folder.path() + "/records";
    void SetUp() override {
        const std::string built = folder.path() + "/built";
        host::posix::test::copyExecutable(HARNOLT_RECORDER, built + "/harnolt");
        host::posix::test::copyExecutable(HARNOLT_RECORDER, built + "/harnuninst");
        ASSERT_EQ(host::posix::test::runAndWait({HARNOLT_PREFIX_TOOL, "--prefix", prefix, "install", "--from", built,
                                                 "--no-autostart", "--browser", "/bin/sh"}),
                  0);
        std::filesystem::create_directories(records);
        setenv("HARNOLT_RECORD_DIR", records.c_str(), 1);
    }
    void TearDown() override { unsetenv("HARNOLT_RECORD_DIR"); }

    // Runs the uninstaller once on a machine and desktop of its own, as a new process would; the
    // status line as the removal left it, then "restart".
    std::string runUninstaller() {
        host::posix::PosixMachine machine(prefix);
        host::MemoryDisplay display;
        host::ScriptedUser user{display};
        std::string status;
        // The status line is read at 1000, while the dialog is still open, and only then is
        // "restart" clicked. Once the dialog has ended there would be no control left to read.
        user.at(1000).run(
                [&](host::MemoryDisplay&) {
                    char text[128] = {};
                    GetDlgItemTextA(GetActiveWindow(), IDC_STATUS, text, sizeof text);
                    status = text;
                },
                "read the status line");
        user.clickButton("restart");
        harness::RunResult r = harness::runProgram(
                machine, display,
                [] { return WinMain(win32::session().instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT); },
                &harnoltResources());
        EXPECT_TRUE(r.endedWith(0)) << describe(r);
        return status;
    }

    // Reads the hive through a new machine, so the result is what reached the disk. The tree is
    // copied inside the callback and outlives that machine.
    host::RegistryTree localMachine() {
        host::posix::PosixMachine machine(prefix);
        host::RegistryTree tree;
        EXPECT_EQ(machine.readRegistry(host::Hive::LocalMachine, [&](const host::RegistryTree& t) { tree = t; }),
                  host::RegistryStatus::Ok);
        return tree;
    }
};

TEST_F(UninstallerOnRealMachine, RemovesTheFilesAndEntriesFromDiskAndRunsTheRestartCommand) {
    // Written before the run, whose machine is made later from the same prefix. The program's path
    // stands in quotes, and reboot is the argument looked for in the record below.
    host::posix::test::writeFile(host::posix::settingsPath(prefix),
                                 std::string("restart-command = \"") + HARNOLT_RECORDER + "\" reboot\n");
    // Without these two checks, an installation that put nothing there would let the "gone" checks
    // below pass.
    ASSERT_TRUE(std::filesystem::exists(windows + "/harnolt.exe"));
    ASSERT_TRUE(localMachine().keyExists(kUninstallKey));

    EXPECT_EQ(runUninstaller(), UninstallCompleteText);
    EXPECT_FALSE(std::filesystem::exists(windows + "/harnolt.exe"));
    EXPECT_FALSE(std::filesystem::exists(windows + "/harnuninst.exe"));
    const host::RegistryTree after = localMachine();
    EXPECT_FALSE(after.keyExists(kUninstallKey));
    // Only the Harnolt value is deleted from Run, a key shared with other programs, whereas under
    // Uninstall the whole Harnolt key goes.
    EXPECT_TRUE(after.keyExists(kRunKey));
    EXPECT_FALSE(after.value(kRunKey, "Harnolt"));
    EXPECT_TRUE(after.value("Software\\Classes\\http\\shell\\open\\command", "")) << "the rest stays";
    // The command is not waited for: its record (written aside, then renamed) may still be on its
    // way when the run ends.
    EXPECT_TRUE(waitFor([&] {
        for (const auto& e : std::filesystem::directory_iterator(records))
            if (e.path().string().find(".part") == std::string::npos &&
                readFile(e.path().string()).find("arg=reboot\n") != std::string::npos)
                return true;
        return false;
    }, host::posix::test::WakeOn::changeIn(records))) << "the restart command ran with its argument";

    // A second run finds nothing left to remove: complete again, and the hive as it was.
    const std::string hive = readFile(host::posix::systemHivePath(prefix));
    EXPECT_EQ(runUninstaller(), UninstallCompleteText);
    EXPECT_EQ(readFile(host::posix::systemHivePath(prefix)), hive);
}

TEST_F(UninstallerOnRealMachine, AReadOnlyHiveLeavesTheEntriesAndSaysSo) {
    const std::string hivePath = host::posix::systemHivePath(prefix);
    chmod(hivePath.c_str(), 0444);
    const std::string hive = readFile(hivePath);

    // Both registry steps fail because their entries are still there. The file steps do not depend
    // on them, so the files go all the same.
    EXPECT_EQ(runUninstaller(), UninstallIncompleteText);
    EXPECT_FALSE(std::filesystem::exists(windows + "/harnolt.exe"));
    EXPECT_FALSE(std::filesystem::exists(windows + "/harnuninst.exe"));
    EXPECT_EQ(readFile(hivePath), hive);
    EXPECT_TRUE(localMachine().value(kRunKey, "Harnolt"));
    EXPECT_TRUE(std::filesystem::is_empty(records)) << "no restart command is set: nothing ran";
}

}  // namespace
}  // namespace uninstaller_test
