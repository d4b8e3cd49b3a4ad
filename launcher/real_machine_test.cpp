// The launcher on the real machine: its start-up reads a hive on disk and the hot key starts a
// real program, with the memory display and a scripted user.
#include "launcher_fixture.h"

#include "host/posix/posix_machine.h"
#include "host/posix/prefix.h"
#include "host/posix/test_prefix.h"

namespace launcher_test {
namespace {

using host::posix::test::readFile;
using host::posix::test::waitFor;

// Runs the launcher against a prefix folder on disk instead of a registry and programs in memory.
// A recorder program takes the browser's place and leaves a file per start in the records folder,
// which is how a test sees a start in another process.
class LauncherOnRealMachine : public ::testing::Test {
protected:
    // Members are initialised in the order declared: the paths need the folder, the machine needs
    // the prefix, and the user needs the display.
    host::posix::test::TempFolder folder;
    std::string prefix = folder.path() + "/prefix";
    std::string records = folder.path() + "/records";
    std::string systemHive = host::posix::systemHivePath(prefix);
    host::posix::PosixMachine machine{prefix};
    host::MemoryDisplay display;
    host::ScriptedUser user{display};

    void SetUp() override {
        host::posix::test::copyExecutable(HARNOLT_RECORDER, prefix + "/drive_c/Program Files/Browser/browser.exe");
        std::filesystem::create_directories(records);
        // Set before the run so that a started recorder can find the folder; TearDown removes it
        // again so that it does not reach later tests.
        setenv("HARNOLT_RECORD_DIR", records.c_str(), 1);
    }
    void TearDown() override { unsetenv("HARNOLT_RECORD_DIR"); }

    harness::RunResult runLauncher() { return harness::runProgram(machine, display, runEntry, &harnoltResources()); }

    std::size_t recordCount() {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(records))
            n += e.path().string().find(".part") == std::string::npos;
        return n;
    }
};

// The value is written under HKEY_LOCAL_MACHINE\Software\Classes, while the launcher reads
// HKEY_CLASSES_ROOT, so the test also covers the mapping between the two.
TEST_F(LauncherOnRealMachine, StartUpReadsTheHiveOnDiskAndTheHotKeyStartsTheBrowser) {
    // As a person's export would hold it, the path in other letters than on disk.
    host::posix::test::writeFile(systemHive,
                                 "Windows Registry Editor Version 5.00\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\Classes\\http\\shell\\open\\command]\r\n"
                                 "@=\"\\\"C:\\\\PROGRAM FILES\\\\BROWSER\\\\BROWSER.EXE\\\" \\\"%1\\\"\"\r\n");
    const std::string hive = readFile(systemHive);
    user.pressHotKey(host::ModControl, VK_F12).pressHotKey(host::ModControl, VK_F12);
    user.pressTrayIcon(1, {900, 740}).chooseMenuItem("&Close");

    harness::RunResult r = runLauncher();

    EXPECT_TRUE(r.endedWith(0)) << describe(r);
    // The launcher closes its handles without waiting for the browser, so records may still be
    // missing when the run has ended.
    ASSERT_TRUE(waitFor([&] { return recordCount() == 2; }, host::posix::test::WakeOn::changeIn(records))) << recordCount();
    for (const auto& e : std::filesystem::directory_iterator(records)) {
        if (e.path().string().find(".part") != std::string::npos) continue;
        const std::string record = readFile(e.path().string());
        // What precedes "cwd=" is the argument list. It has one entry, the path in the registry's
        // letters, and the quoted "%1" has been dropped.
        EXPECT_EQ(record.substr(0, record.find("cwd=")), "arg=C:\\PROGRAM FILES\\BROWSER\\BROWSER.EXE\n")
            << "the browser's path alone, no arguments";
    }
    EXPECT_EQ(readFile(systemHive), hive) << "the launcher only reads";
}

// A hive that cannot be parsed makes OpenKey fail, which leads to the form's own message and not
// to the platform's error box.
TEST_F(LauncherOnRealMachine, ADamagedHiveShowsTheRegistryErrorAndStaysAsItIs) {
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_LOCAL_MACHINE\\Software\\Classes\\http\\shell\\open\\command]\n"
                                "@=\"unterminated\n";
    host::posix::test::writeFile(systemHive, damaged);
    user.expect([](host::MemoryDisplay& d) {
        const auto* box = d.topmostVisible();
        ASSERT_NE(box, nullptr);
        bool message = false;
        for (const auto& l : d.labelsOf(box->id)) message |= l.text == "Open Regsitry Error";
        EXPECT_TRUE(message);
    });
    user.clickButton("OK");
    testing::internal::CaptureStderr();
    harness::RunResult r = runLauncher();
    const std::string errors = testing::internal::GetCapturedStderr();

    // This branch leaves through ExitProcess inside FormCreate, so the entry never returns.
    EXPECT_EQ(r.end, harness::RunResult::End::ExitProcess) << describe(r);
    EXPECT_EQ(readFile(systemHive), damaged);
    EXPECT_NE(errors.find(systemHive + ":4: unterminated quoted text"), std::string::npos) << errors;
    // One line break in all means that the damage is reported once, with nothing else beside it.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(recordCount(), 0u);
}

}  // namespace
}  // namespace launcher_test
