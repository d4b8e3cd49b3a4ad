// The setup program's whole life under Wine, as a Windows user has it: harnolt-setup.exe
// installs and starts the launcher, a second run replaces a running launcher, the launcher starts
// at log-on from the Run value, its UninstallString removes it all with a restart, and then
// nothing of Harnolt is left: no file and no registry entry in either view, the browser's
// command as it was.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "wine_fixture.h"

namespace wine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harnolt";
constexpr const char* kRunKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kBrowserKey = "HKCR\\http\\shell\\open\\command";
constexpr const char* kBrowser = "\"C:\\windows\\recorder.exe\" \"%1\"";

class SetupWineTest : public WineTest {
protected:
    SetupWineTest() { installByHand = false; }

    void SetUp() override {
        WineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!programs32Bit()) GTEST_SKIP() << "the setup program is made by the 32-bit build (windows-i686)";
        ASSERT_TRUE(exists("drive_c/harnolt-setup.exe")) << "no harnolt-setup.exe in " << wineRun().programs;
        ASSERT_EQ(reg({"add", kBrowserKey, "/ve", "/d", kBrowser, "/f"}), 0);
    }

    // What the prefix holds that Harnolt could have written, a line each: the registry's values
    // (each with its key) and keys below Software of the machine, in each view, and of the user,
    // as reg exports them; and the files of drive C:.
    std::set<std::string> footprint() {
        std::set<std::string> lines;
        std::vector<std::vector<std::string>> exports{{"HKLM\\Software"}, {"HKCU\\Software"}};
        if (prefix64Bit()) exports = {{"HKLM\\Software", "/reg:32"}, {"HKLM\\Software", "/reg:64"}, {"HKCU\\Software"}};
        for (std::vector<std::string> key : exports) {
            std::vector<std::string> args{"export", key[0], "C:\\footprint.reg", "/y"};
            args.insert(args.end(), key.begin() + 1, key.end());
            EXPECT_EQ(reg(args), 0);
            std::ifstream in(path("drive_c/footprint.reg"), std::ios::binary);
            std::string text(std::istreambuf_iterator<char>(in), {});
            // UTF-16 of what is ASCII here: the high bytes go.
            std::erase(text, '\0');
            std::istringstream exported(text);
            std::string current;
            for (std::string line; std::getline(exported, line);) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.rfind("[", 0) == 0) current = line;
                if (!line.empty()) lines.insert(key.back() + " " + (line == current ? line : current + " " + line));
            }
            fs::remove(path("drive_c/footprint.reg"));
        }
        for (const auto& entry : fs::recursive_directory_iterator(path("drive_c")))
            if (!entry.is_directory()) lines.insert(entry.path().string());
        return lines;
    }

    // What one footprint has that the other lacks, for the message.
    static std::string missingFrom(const std::set<std::string>& some, const std::set<std::string>& other) {
        std::string text;
        for (const std::string& line : some)
            if (!other.count(line)) text += "\n  " + line;
        return text;
    }

    // The value's data as reg prints it, or nothing; in a 64-bit prefix, in the 32-bit view unless
    // told another or none (HKEY_CLASSES_ROOT, which both views share).
    std::string queried(const std::string& key, const std::string& value, const char* view = "/reg:32") {
        std::vector<std::string> args{"query", key};
        if (value.empty()) args.push_back("/ve");
        else args.insert(args.end(), {"/v", value});
        if (prefix64Bit() && view) args.push_back(view);
        std::istringstream lines(outputOf("reg", args));
        const std::string name = "    " + (value.empty() ? std::string("(Default)") : value) + "    ";
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(name, 0) != 0) continue;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line.substr(line.find("    ", name.size()) + 4);
        }
        return "";
    }

    pid_t launcherPid() {
        const std::vector<pid_t> launchers = windowsProcesses("harnolt.exe");
        return launchers.size() == 1 ? launchers[0] : 0;
    }
};

TEST_F(SetupWineTest, InstallsStartsReplacesStartsAtLogOnAndIsUninstalledWithoutATrace) {
    const std::set<std::string> before = footprint();

    // Run as a user would, it installs and starts the launcher.
    EXPECT_EQ(start("C:\\harnolt-setup.exe").waitExit(60000), 0);
    EXPECT_TRUE(exists("drive_c/windows/harnolt.exe") && exists("drive_c/windows/harnuninst.exe"));
    EXPECT_NE(waitOneIcon(), 0u) << "the setup program did not start the launcher";
    const pid_t first = launcherPid();
    EXPECT_NE(first, 0);
    // Its entries, in the 32-bit view, where the 32-bit programs look.
    EXPECT_EQ(queried(kRunKey, "Harnolt"), "C:\\windows\\harnolt.exe");
    EXPECT_EQ(queried(kUninstallKey, "UninstallString"), "C:\\windows\\harnuninst.exe");
    for (const char* field : {"DisplayName", "DisplayVersion", "Publisher", "DisplayIcon"})
        EXPECT_NE(queried(kUninstallKey, field), "") << field;
    EXPECT_EQ(queried(kUninstallKey, "NoModify"), "0x1");
    EXPECT_EQ(queried(kUninstallKey, "NoRepair"), "0x1");
    if (prefix64Bit()) {
        EXPECT_EQ(queried(kRunKey, "Harnolt", "/reg:64"), "") << "written in the 64-bit view";
    }
    EXPECT_EQ(queried(kBrowserKey, "", nullptr), kBrowser) << "the setup program changed the browser";

    // A silent second run over the running launcher ends it, replaces the files (which take the
    // build's times again) and starts it again.
    for (const char* file : {"drive_c/windows/harnolt.exe", "drive_c/windows/harnuninst.exe"})
        fs::last_write_time(path(file), fs::file_time_type{});
    EXPECT_EQ(start("C:\\harnolt-setup.exe", {"/S"}).waitExit(60000), 0);
    for (const char* file : {"drive_c/windows/harnolt.exe", "drive_c/windows/harnuninst.exe"})
        EXPECT_NE(fs::last_write_time(path(file)), fs::file_time_type{}) << file << " was not replaced";
    EXPECT_TRUE(waitFor([&] { const pid_t now = launcherPid(); return now != 0 && now != first; }))
            << "the launcher was not started again";
    EXPECT_NE(waitOneIcon(), 0u) << "not one icon after the second run";

    // At log-on (wineboot runs the Run values) the launcher starts; Ctrl+F12 starts the browser.
    endWineSession();
    EXPECT_EQ(start("wineboot").waitExit(60000), 0);
    const xcb_window_t icon = waitOneIcon();
    ASSERT_NE(icon, 0u) << "the launcher did not start at log-on";
    pressHotKeyOver(icon);
    EXPECT_TRUE(waitFor([&] { return records().size() == 1; })) << "the browser never started";

    // The uninstaller named by the Uninstall subkey removes it all; its restart takes the files
    // that were held.
    const std::string uninstall = queried(kUninstallKey, "UninstallString");
    ASSERT_FALSE(uninstall.empty());
    Process uninstaller = start(uninstall);
    xcb_window_t dialog = 0;
    ASSERT_TRUE(waitFor([&] { return (dialog = findTopLevel("HarnUninst")) != 0; })) << "no dialog";
    EXPECT_TRUE(waitFor([&] { return !registryHas(kUninstallKey) && !registryHas(kRunKey, "Harnolt"); }))
            << "the registry entries stayed";
    clickOn(dialog, 1, 5, 5);
    probe.tap(0xff0d);  // Return: "restart"
    EXPECT_EQ(uninstaller.waitExit(), 0);
    endWineSession();
    EXPECT_EQ(start("wineboot", {"-r"}).waitExit(60000), 0);

    EXPECT_FALSE(exists("drive_c/windows/harnolt.exe") || exists("drive_c/windows/harnuninst.exe"));
    EXPECT_EQ(queried(kBrowserKey, "", nullptr), kBrowser);
    endWineSession();
    const std::set<std::string> after = footprint();
    EXPECT_TRUE(after == before) << "left:" << missingFrom(after, before) << "\ngone:" << missingFrom(before, after);
}

}  // namespace
}  // namespace wine
