#include "prefix_tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include "browser_discovery.h"
#include "desktop_key_binding.h"
#include "host/dbus/testing/session_bus.h"
#include "host/portal/hot_key_service_name.h"
#include "host/portal/testing/stand_in_portal.h"
#include "host/posix/posix_machine.h"
#include "host/posix/prefix.h"
#include "host/posix/test_prefix.h"

extern char** environ;

namespace prefix_tool {
namespace {

using host::portal::testing::StandInPortal;
using host::posix::test::copyExecutable;
using host::posix::test::readFile;
using host::posix::test::waitFor;
using host::posix::test::writeFile;

struct Ran {
    int status = -1;
    std::string out, err;
};

// The real executable, with the environment changed as given ("" removes a variable).
Ran runTool(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& scratch, const std::string& program = HARNOLT_PREFIX_TOOL) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (!env.count(entry.substr(0, entry.find('=')))) environment.push_back(entry);
    }
    for (const auto& [name, value] : env)
        if (!value.empty()) environment.push_back(name + "=" + value);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(a.data());
    for (auto& e : environment) envp.push_back(e.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string outPath = scratch + "/out", errPath = scratch + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    Ran ran;
    if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ran.out = readFile(outPath);
    ran.err = readFile(errPath);
    return ran;
}

// Every file below a folder with its mode and content, to compare two states of a prefix.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        files[entry.path().string()] = std::to_string(st.st_mode) + ":" +
                                       (entry.is_regular_file() ? readFile(entry.path().string()) : std::string());
    }
    return files;
}

class PrefixTool : public ::testing::Test {
protected:
    host::posix::test::TempFolder folder;
    std::string prefix = folder.path() + "/prefix";
    std::string built = folder.path() + "/built";     // stand-ins for the built programs
    std::string bin = folder.path() + "/bin";         // the only PATH
    std::string config = folder.path() + "/config";
    std::string data = folder.path() + "/share";
    std::string records = folder.path() + "/records";

    void SetUp() override {
        copyExecutable(HARNOLT_RECORDER, built + "/harnolt");
        copyExecutable(HARNOLT_RECORDER, built + "/harnuninst");
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(records);
    }

    std::map<std::string, std::string> environment() const {
        return {{"PATH", bin},  {"XDG_CONFIG_HOME", config}, {"XDG_DATA_HOME", data + "/home"},
                {"XDG_DATA_DIRS", data}, {"HARNOLT_PREFIX", ""}, {"HARNOLT_RECORD_DIR", records}};
    }
    Ran tool(std::vector<std::string> args) {
        args.insert(args.begin(), {"--prefix", prefix});
        return runTool(args, environment(), folder.path());
    }

    // reg in this process, on the same prefix, made first as install makes it.
    Ran reg(std::vector<std::string> args) {
        host::posix::createPrefix(prefix);
        args.insert(args.begin(), {"--prefix", prefix, "reg"});
        std::ostringstream out, err;
        Ran ran;
        ran.status = run(args, out, err);
        ran.out = out.str();
        ran.err = err.str();
        return ran;
    }

    host::RegistryTree hive(host::Hive which) {
        host::posix::PosixMachine machine(prefix);
        host::RegistryTree copy;
        machine.readRegistry(which, [&](const host::RegistryTree& t) { copy = t; });
        return copy;
    }

    // A desktop whose default browser setting names a .desktop file with this Exec line.
    void desktopBrowser(const std::string& execLine) {
        writeFile(bin + "/xdg-settings", "#!/bin/sh\n[ \"$1 $2\" = \"get default-web-browser\" ] && echo my-browser.desktop\n", 0755);
        writeFile(data + "/applications/my-browser.desktop",
                  "[Desktop Action New]\nExec=/wrong\n[Desktop Entry]\nName=Mine\nExec[de]=/wrong\nExec=" + execLine + "\n");
    }

    // The stub's records: one line of arguments a start.
    std::vector<std::string> startsRecorded(std::size_t expected) {
        std::vector<std::string> starts;
        EXPECT_TRUE(waitFor([&] {
            std::size_t n = 0;
            for (const auto& e : std::filesystem::directory_iterator(records))
                n += e.path().string().find(".part") == std::string::npos;
            return n >= expected;
        }, host::posix::test::WakeOn::changeIn(records)));
        for (const auto& e : std::filesystem::directory_iterator(records)) {
            if (e.path().string().find(".part") != std::string::npos) continue;
            std::string args, text = readFile(e.path().string());
            for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                if (text.compare(start, 4, "arg=") == 0) args += (args.empty() ? "" : " ") + text.substr(start + 4, end - start - 4);
            starts.push_back(args);
        }
        std::sort(starts.begin(), starts.end());
        return starts;
    }
};

constexpr const char* kHttpCommand = "Software\\Classes\\http\\shell\\open\\command";
constexpr const char* kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harnolt";

TEST_F(PrefixTool, InstallSetsUpAPrefixAndTwiceGivesTheSamePrefix) {
    desktopBrowser("\"/opt/My Browser/browser\" --new-window %u");
    Ran first = tool({"install", "--from", built});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string windows = prefix + "/drive_c/windows";
    EXPECT_EQ(readFile(windows + "/harnolt.exe"), readFile(HARNOLT_RECORDER));
    EXPECT_EQ(readFile(windows + "/harnuninst.exe"), readFile(HARNOLT_RECORDER));
    EXPECT_EQ(access((windows + "/harnolt.exe").c_str(), X_OK), 0);

    host::RegistryTree lm = hive(host::Hive::LocalMachine);
    EXPECT_EQ(lm.value(kUninstall, "DisplayName"), host::regString("Harnolt"));
    EXPECT_EQ(lm.value(kUninstall, "UninstallString"), host::regString("C:\\Windows\\harnuninst.exe"));
    EXPECT_EQ(lm.value(kRun, "Harnolt"), host::regString("C:\\Windows\\harnolt.exe"));
    EXPECT_EQ(lm.value(kHttpCommand, ""), host::regString("\"Z:\\opt\\My Browser\\browser\" \"%1\""));
    EXPECT_EQ(readFile(config + "/autostart/harnolt.desktop"),
              "[Desktop Entry]\nType=Application\nName=Harnolt\n"
              "Comment=Starts the programs of the Harnolt prefix's Run keys at log-on\n"
              "Exec=\"" HARNOLT_PREFIX_TOOL "\" --prefix \"" + prefix + "\" logon\n"
              "Terminal=false\nNoDisplay=true\nX-Harnolt-Prefix=" + prefix + "\n");

    const auto before = snapshot(folder.path() + "/prefix");
    Ran second = tool({"install", "--from", built});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(snapshot(folder.path() + "/prefix"), before);
}

TEST_F(PrefixTool, InstallKeepsABrowserThatIsSetUnlessToldOne) {
    desktopBrowser("/usr/bin/other-browser");
    ASSERT_EQ(reg({"add", "HKCR\\http\\shell\\open\\command", "/ve", "/d", "\"C:\\b.exe\" \"%1\""}).status, 0);
    ASSERT_EQ(tool({"install", "--from", built, "--no-autostart"}).status, 0);
    EXPECT_EQ(hive(host::Hive::LocalMachine).value(kHttpCommand, ""), host::regString("\"C:\\b.exe\" \"%1\""));
    EXPECT_FALSE(std::filesystem::exists(config + "/autostart/harnolt.desktop"));

    ASSERT_EQ(tool({"install", "--from", built, "--no-autostart", "--browser", prefix + "/drive_c/b/browser"}).status, 0);
    EXPECT_EQ(hive(host::Hive::LocalMachine).value(kHttpCommand, ""), host::regString("\"C:\\b\\browser\" \"%1\""));
}

TEST_F(PrefixTool, InstallFindsTheDesktopsBrowserInItsOrder) {
    writeFile(folder.path() + "/alternatives/x-www-browser", "", 0755);  // replaced by a link below
    std::filesystem::remove(folder.path() + "/alternatives/x-www-browser");
    writeFile(folder.path() + "/real/firefox", "#!/bin/sh\n", 0755);
    writeFile(bin + "/bare-browser", "#!/bin/sh\n", 0755);
    struct Case {
        std::function<void()> arrange;
        std::string command;  // "" for none found
    };
    const Case cases[] = {
        {[&] { desktopBrowser("bare-browser %U"); }, "\"Z:" + bin + "/bare-browser\" \"%1\""},
        {[&] {
             std::filesystem::remove(bin + "/xdg-settings");
             std::filesystem::create_symlink(folder.path() + "/alternatives/x-www-browser", bin + "/x-www-browser");
             std::filesystem::create_symlink(folder.path() + "/real/firefox", folder.path() + "/alternatives/x-www-browser");
             writeFile(bin + "/xdg-open", "#!/bin/sh\n", 0755);
         },
         "\"Z:" + folder.path() + "/real/firefox\" \"%1\""},
        {[&] { std::filesystem::remove(bin + "/x-www-browser"); }, "\"Z:" + bin + "/xdg-open\" \"%1\""},
        {[&] { std::filesystem::remove(bin + "/xdg-open"); }, ""},
    };
    for (const Case& c : cases) {
        c.arrange();
        std::filesystem::remove_all(prefix);
        Ran ran = tool({"install", "--from", built, "--no-autostart"});
        EXPECT_EQ(ran.status, 0) << ran.err;
        std::string expected = c.command;
        for (char& ch : expected)
            if (ch == '/') ch = '\\';
        auto value = hive(host::Hive::LocalMachine).value(kHttpCommand, "");
        if (c.command.empty()) {
            EXPECT_FALSE(value);
            EXPECT_NE(ran.err.find("no web browser found"), std::string::npos) << ran.err;
        } else {
            EXPECT_EQ(value, host::regString(expected));
        }
    }
}

TEST_F(PrefixTool, InstallWithoutTheBuiltProgramsFails) {
    Ran ran = tool({"install", "--from", folder.path() + "/nowhere"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find(folder.path() + "/nowhere/harnolt"), std::string::npos) << ran.err;
}

TEST_F(PrefixTool, LogonStartsEveryRunValueAndNamesTheOnesThatFail) {
    ASSERT_EQ(tool({"install", "--from", built, "--no-autostart", "--browser", "/x"}).status, 0);
    ASSERT_EQ(reg({"add", std::string("HKCU\\") + kRun, "/v", "Broken", "/d", "C:\\Missing\\x.exe"}).status, 0);
    ASSERT_EQ(reg({"add", std::string("HKCU\\") + kRun, "/v", "Second", "/d", "\"C:\\Windows\\HARNUNINST.EXE\" two words"}).status, 0);
    Ran ran = tool({"logon"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("Run\\Broken: cannot start C:\\Missing\\x.exe: the path was not found"), std::string::npos)
        << ran.err;
    EXPECT_EQ(startsRecorded(2), (std::vector<std::string>{"C:\\Windows\\HARNUNINST.EXE two words", "C:\\Windows\\harnolt.exe"}));
    // Each runs on this prefix, not on the default one.
    for (const auto& e : std::filesystem::directory_iterator(records))
        EXPECT_NE(readFile(e.path().string()).find("\nprefix=" + prefix + "\n"), std::string::npos) << readFile(e.path().string());
}

TEST_F(PrefixTool, OnlyInstallMakesAPrefix) {
    const std::vector<std::vector<std::string>> commands = {
        {"logon"}, {"path", "C:\\x"}, {"reg", "query", "HKLM\\Software"}, {"reg", "add", "HKCU\\X", "/v", "a", "/d", "1"},
        {"reg", "frob"}, {"reg", "import", "/nonexistent.reg"}};
    for (const auto& command : commands) {
        Ran ran = tool(command);
        EXPECT_EQ(ran.status, 1) << command[0] << " " << command.back() << ": " << ran.err;
        EXPECT_NE(ran.err.find("there is no prefix in " + prefix), std::string::npos) << ran.err;
        EXPECT_FALSE(std::filesystem::exists(prefix)) << command[0] << " " << command.back() << " made it";
    }
    EXPECT_EQ(tool({"install", "--what"}).status, 2);
    EXPECT_FALSE(std::filesystem::exists(prefix)) << "install's usage error made it";
    ASSERT_EQ(tool({"install", "--from", built, "--no-autostart", "--browser", "/x"}).status, 0);
    EXPECT_EQ(tool({"reg", "query", "HKLM\\Software"}).status, 0);
}

TEST_F(PrefixTool, InstallRemovesWhatAKilledInstallLeft) {
    ASSERT_EQ(tool({"install", "--from", built, "--no-autostart", "--browser", "/x"}).status, 0);
    const std::string windows = prefix + "/drive_c/windows";
    const std::vector<std::string> stale = {windows + "/harnolt.exe.tmp-Ab12Cd", windows + "/harnuninst.exe.tmp-q1W2e3"};
    for (const auto& path : stale) writeFile(path, "half a program");
    writeFile(windows + "/notes.tmp-Ab12Cd", "mine");
    ASSERT_EQ(tool({"install", "--from", built, "--no-autostart"}).status, 0);
    for (const auto& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(windows + "/notes.tmp-Ab12Cd"));
}

TEST_F(PrefixTool, LogonWithNothingToStartStartsNothing) {
    host::posix::createPrefix(prefix);
    Ran ran = tool({"logon"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(std::filesystem::is_empty(records));
}

TEST_F(PrefixTool, RegQueryPrintsAsWindowsRegDoes) {
    writeFile(host::posix::userHivePath(prefix),
              "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n@=\"default\"\n\"Sz\"=\"a b\"\n\"Dw\"=dword:0000001f\n"
              "\"Bin\"=hex:0a,ff\n\"Ex\"=hex(2):25,41,25,00\n\"Multi\"=hex(7):61,00,62,00,00\n"
              "\"Q\"=hex(b):01,00,00,00,00,00,00,01\n\"None\"=hex(0):\n"
              "[HKEY_CURRENT_USER\\Software\\T\\Sub]\n");
    Ran all = reg({"query", "hkcu\\software\\t"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out,
              "\nHKEY_CURRENT_USER\\software\\t\n"
              "    (Default)    REG_SZ    default\n"
              "    Sz    REG_SZ    a b\n"
              "    Dw    REG_DWORD    0x1f\n"
              "    Bin    REG_BINARY    0AFF\n"
              "    Ex    REG_EXPAND_SZ    %A%\n"
              "    Multi    REG_MULTI_SZ    a\\0b\n"
              "    Q    REG_QWORD    0x100000000000001\n"
              "    None    REG_NONE    \n"
              "\nHKEY_CURRENT_USER\\software\\t\\Sub\n\n");
    Ran one = reg({"query", "HKCU\\Software\\T", "/v", "dw"});
    EXPECT_EQ(one.out, "\nHKEY_CURRENT_USER\\Software\\T\n    dw    REG_DWORD    0x1f\n\n");
    EXPECT_EQ(reg({"query", "HKCU\\Software\\T", "/ve"}).out, "\nHKEY_CURRENT_USER\\Software\\T\n    (Default)    REG_SZ    default\n\n");

    for (const std::vector<std::string>& missing : std::vector<std::vector<std::string>>{
             {"query", "HKCU\\Software\\Nope"}, {"query", "HKCU\\Software\\T", "/v", "nope"}, {"query", "HKCU\\Software\\T\\Sub", "/ve"}}) {
        Ran ran = reg(missing);
        EXPECT_EQ(ran.status, 1) << missing[1];
        EXPECT_EQ(ran.out, "");
        EXPECT_NE(ran.err.find("not found"), std::string::npos);
    }
}

TEST_F(PrefixTool, RegAddStoresEachType) {
    const struct {
        std::vector<std::string> args;
        host::RegistryValue value;
    } cases[] = {
        {{"/d", "text"}, host::regString("text")},
        {{"/t", "REG_EXPAND_SZ", "/d", "%PATH%"}, host::regString("%PATH%", 2)},
        {{"/t", "reg_dword", "/d", "0x10"}, host::regDword(16)},
        {{"/t", "REG_DWORD", "/d", "4294967295"}, host::regDword(0xFFFFFFFF)},
        {{"/t", "REG_QWORD", "/d", "258"}, host::RegistryValue{11, {2, 1, 0, 0, 0, 0, 0, 0}}},
        {{"/t", "REG_BINARY", "/d", "00fF10"}, host::regBinary({0, 0xff, 0x10})},
        {{"/t", "REG_MULTI_SZ", "/d", "a\\0bc"}, host::RegistryValue{7, {'a', 0, 'b', 'c', 0, 0}}},
        {{"/t", "REG_MULTI_SZ", "/s", "#", "/d", "a#b"}, host::RegistryValue{7, {'a', 0, 'b', 0, 0}}},
        // A separator at the end ends the list, as in reg's own example.
        {{"/t", "REG_MULTI_SZ", "/d", "fax\\0mail\\0"}, host::RegistryValue{7, {'f', 'a', 'x', 0, 'm', 'a', 'i', 'l', 0, 0}}},
        {{"/t", "REG_MULTI_SZ", "/s", "#", "/d", "a#"}, host::RegistryValue{7, {'a', 0, 0}}},
        // Numbers are decimal, or hexadecimal after 0x: never octal.
        {{"/t", "REG_DWORD", "/d", "010"}, host::regDword(10)},
        {{"/t", "REG_DWORD", "/d", "08"}, host::regDword(8)},
        {{"/t", "REG_QWORD", "/d", "0X1f"}, host::RegistryValue{11, {31, 0, 0, 0, 0, 0, 0, 0}}},
        {{"/t", "REG_NONE"}, host::RegistryValue{0, {}}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"add", "HKLM\\Software\\Added", "/v", "V", "/f"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Ran ran = reg(args);
        EXPECT_EQ(ran.status, 0) << c.args[0] << ran.err;
        EXPECT_EQ(hive(host::Hive::LocalMachine).value("Software\\Added", "V"), c.value) << c.args.back();
    }
    // Without /f an existing value stays; bad data is a usage error.
    Ran again = reg({"add", "HKLM\\Software\\Added", "/v", "V", "/d", "other"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("/f"), std::string::npos);
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"/t", "REG_DWORD", "/d", "4294967296"}, {"/t", "REG_DWORD", "/d", "x"}, {"/t", "REG_BINARY", "/d", "abc"},
             {"/t", "REG_DWORD", "/d", "0x"}, {"/t", "REG_DWORD", "/d", "-1"}, {"/t", "REG_DWORD", "/d", " 1"},
             {"/t", "REG_DWORD", "/d", "1f"}, {"/t", "REG_MULTI_SZ", "/d", "a\\0\\0b"},
             {"/t", "REG_WHAT", "/d", "1"}, {"/q"}}) {
        std::vector<std::string> args{"add", "HKLM\\Software\\Added", "/v", "W", "/f"};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_EQ(reg(args).status, 2) << bad.back();
    }
    EXPECT_FALSE(hive(host::Hive::LocalMachine).value("Software\\Added", "W"));
    EXPECT_EQ(reg({"add", "HKXX\\Software"}).status, 2);
    EXPECT_EQ(reg({"add", "HKLM\\" + std::string(256, 'k')}).status, 1);
}

TEST_F(PrefixTool, RegDeleteTakesValuesAndWholeKeys) {
    ASSERT_EQ(reg({"add", "HKCU\\A\\B\\C", "/v", "x", "/d", "1"}).status, 0);
    ASSERT_EQ(reg({"add", "HKCU\\A", "/v", "y", "/d", "2"}).status, 0);
    EXPECT_EQ(reg({"delete", "HKCU\\A", "/v", "y"}).status, 2) << "asks first without /f";
    EXPECT_EQ(reg({"delete", "HKCU\\A", "/v", "y", "/f"}).status, 0);
    EXPECT_EQ(reg({"delete", "HKCU\\A", "/v", "y", "/f"}).status, 1);
    EXPECT_EQ(reg({"delete", "HKCU\\A\\B", "/f"}).status, 0);
    EXPECT_FALSE(hive(host::Hive::CurrentUser).keyExists("A\\B"));
    EXPECT_TRUE(hive(host::Hive::CurrentUser).keyExists("A"));
    EXPECT_EQ(reg({"delete", "HKCU\\A\\B", "/f"}).status, 1);
    EXPECT_EQ(reg({"delete", "HKCU", "/f"}).status, 1);
}

TEST_F(PrefixTool, ExportThenImportGivesTheSameTree) {
    ASSERT_EQ(reg({"add", "HKCR\\http\\shell\\open\\command", "/ve", "/d", "\"C:\\b.exe\" \"%1\""}).status, 0);
    ASSERT_EQ(reg({"add", "HKCR\\http\\Empty"}).status, 0);
    ASSERT_EQ(reg({"add", "HKCR\\http", "/v", "Bin", "/t", "REG_BINARY", "/d", "0102"}).status, 0);
    const host::RegistryTree before = hive(host::Hive::LocalMachine);
    const std::string file = folder.path() + "/http.reg";
    ASSERT_EQ(reg({"export", "HKCR\\http", file}).status, 0);
    EXPECT_EQ(readFile(file).rfind("Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\http]\n", 0), 0u);
    EXPECT_EQ(reg({"export", "HKCR\\http", file}).status, 1) << "no overwrite without /y";
    ASSERT_EQ(reg({"delete", "HKCR\\http", "/f"}).status, 0);
    ASSERT_EQ(reg({"import", file}).status, 0);
    EXPECT_TRUE(hive(host::Hive::LocalMachine) == before);
    EXPECT_EQ(reg({"export", "HKCR\\nope", file, "/y"}).status, 1);
}

TEST_F(PrefixTool, ARootKeyWithValuesGoesOutAndComesBackForEachHive) {
    for (const char* root : {"HKLM", "HKCU", "HKCR"}) {
        SCOPED_TRACE(root);
        ASSERT_EQ(reg({"add", root, "/v", "OnTheRoot", "/d", "1", "/f"}).status, 0);
        ASSERT_EQ(reg({"add", root, "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", "%A%", "/f"}).status, 0);
        ASSERT_EQ(reg({"add", std::string(root) + "\\Below", "/v", "v", "/d", "2", "/f"}).status, 0);
        const host::RegistryTree system = hive(host::Hive::LocalMachine), user = hive(host::Hive::CurrentUser);
        const std::string file = folder.path() + "/" + root + ".reg";
        ASSERT_EQ(reg({"export", root, file}).status, 0);
        EXPECT_NE(readFile(file).find("\"Path\"=hex(2):25,00,41,00,25,00,00,00\n"), std::string::npos)
            << "UTF-16, as a Version 5.00 file holds it: " << readFile(file);
        ASSERT_EQ(reg({"delete", root, "/va", "/f"}).status, 0);
        ASSERT_EQ(reg({"delete", std::string(root) + "\\Below", "/f"}).status, 0);
        Ran ran = reg({"import", file});
        ASSERT_EQ(ran.status, 0) << ran.err;
        EXPECT_TRUE(hive(host::Hive::LocalMachine) == system);
        EXPECT_TRUE(hive(host::Hive::CurrentUser) == user);
    }
}

TEST_F(PrefixTool, AMalformedImportNamesTheLineAndChangesNothing) {
    ASSERT_EQ(reg({"add", "HKLM\\Keep", "/v", "v", "/d", "1"}).status, 0);
    const std::string systemBefore = readFile(host::posix::systemHivePath(prefix));
    const std::string userBefore = readFile(host::posix::userHivePath(prefix));
    const std::string file = folder.path() + "/bad.reg";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"REGEDIT4\n[HKEY_CURRENT_USER\\Good]\n\"a\"=\"b\"\n[HKEY_LOCAL_MACHINE\\X]\n\"v\"=dword:xyz\n", ":5: bad dword value"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\Good]\n[HKEY_USERS\\X]\n", ":3: a key outside"},
        {"Not a registry file\n", ":1: expected"},
    };
    for (const auto& c : cases) {
        writeFile(file, c.text);
        Ran ran = reg({"import", file});
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.err.find(file + c.error), std::string::npos) << ran.err;
        EXPECT_EQ(readFile(host::posix::systemHivePath(prefix)), systemBefore);
        EXPECT_EQ(readFile(host::posix::userHivePath(prefix)), userBefore);
    }
}

TEST_F(PrefixTool, ImportsARegeditExport) {
    std::string wide = "\xFF\xFE";
    for (char c : std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\r\n"
                              "@=\"\\\"C:\\\\b.exe\\\" \\\"%1\\\"\"\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n\"n\"=dword:00000002\r\n")) {
        wide += c;
        wide += '\0';
    }
    writeFile(folder.path() + "/wide.reg", wide);
    ASSERT_EQ(reg({"import", folder.path() + "/wide.reg"}).status, 0);
    EXPECT_EQ(hive(host::Hive::LocalMachine).value(kHttpCommand, ""), host::regString("\"C:\\b.exe\" \"%1\""));
    EXPECT_EQ(hive(host::Hive::CurrentUser).value("Software\\X", "n"), host::regDword(2));
}

TEST_F(PrefixTool, ADamagedOrReadOnlyHiveFailsTheCommand) {
    host::posix::createPrefix(prefix);
    writeFile(host::posix::systemHivePath(prefix), "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n");
    EXPECT_EQ(reg({"query", "HKLM\\A"}).status, 1);
    EXPECT_EQ(tool({"install", "--from", built, "--no-autostart", "--browser", "/b"}).status, 1);
    EXPECT_EQ(readFile(host::posix::systemHivePath(prefix)), "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n");
    writeFile(host::posix::userHivePath(prefix), "REGEDIT4\n", 0444);
    Ran ran = reg({"add", "HKCU\\A"});
    EXPECT_EQ(ran.status, 1);
    const std::string userHive = host::posix::userHivePath(prefix);
    EXPECT_NE(ran.err.find(userHive + " (the hive of HKEY_CURRENT_USER\\A) is read-only; 'chmod u+w " + userHive + "'"),
              std::string::npos) << ran.err;

    // Not a regular file: refused at once, by name.
    const std::string systemHive = host::posix::systemHivePath(prefix);
    std::filesystem::remove(systemHive);
    ASSERT_EQ(mkfifo(systemHive.c_str(), 0600), 0);
    Ran fifo = tool({"reg", "query", "HKLM\\A"});
    EXPECT_EQ(fifo.status, 1);
    EXPECT_NE(fifo.err.find(systemHive + ": a FIFO, not a regular file"), std::string::npos) << fifo.err;
}

TEST_F(PrefixTool, CommandLineHabits) {
    host::posix::createPrefix(prefix);
    Ran help = tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: harnolt-prefix", 0), 0u);
    Ran version = tool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "harnolt-prefix (Harnolt) " HARNOLT_VERSION "\n");
    for (const std::vector<std::string>& usage : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"--bogus", "install"}, {"logon", "extra"}, {"path"}, {"reg"}, {"reg", "query"},
             {"install", "--what"}, {"start", "x"}, {"uninstaller", "x"}, {"uninstall", "x"}}) {
        Ran ran = tool(usage);
        EXPECT_EQ(ran.status, 2) << (usage.empty() ? "" : usage[0]);
        EXPECT_NE(ran.err.find("harnolt-prefix: "), std::string::npos);
    }
    Ran path = tool({"path", "c:\\Missing\\..\\Windows\\x.exe"});
    EXPECT_EQ(path.status, 0);
    EXPECT_EQ(path.out, prefix + "/drive_c/windows/x.exe\n");
    EXPECT_EQ(tool({"path", "D:\\x"}).status, 1);

    // The prefix from the environment when no --prefix is given.
    auto env = environment();
    env["HARNOLT_PREFIX"] = folder.path() + "/from-env";
    host::posix::createPrefix(folder.path() + "/from-env");
    EXPECT_EQ(runTool({"path", "C:\\x"}, env, folder.path()).out, folder.path() + "/from-env/drive_c/x\n");
}

// Installed as a package puts it: the tool beside the programs, in a folder of its own.
TEST_F(PrefixTool, InstalledBesideItsProgramsTheToolTakesThemFromItsOwnFolderAndNamesItself) {
    const std::string usrBin = folder.path() + "/usr/bin";
    copyExecutable(HARNOLT_PREFIX_TOOL, usrBin + "/harnolt-prefix");
    copyExecutable(HARNOLT_RECORDER, usrBin + "/harnolt");
    writeFile(usrBin + "/harnuninst", "#!/bin/sh\necho uninstaller\n", 0755);
    auto env = environment();
    env["HARNOLT_PREFIX"] = prefix;
    Ran ran = runTool({"install", "--browser", "/x"}, env, folder.path(), usrBin + "/harnolt-prefix");
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(readFile(prefix + "/drive_c/windows/harnolt.exe"), readFile(HARNOLT_RECORDER));
    EXPECT_EQ(readFile(prefix + "/drive_c/windows/harnuninst.exe"), "#!/bin/sh\necho uninstaller\n");
    const std::string entry = readFile(config + "/autostart/harnolt.desktop");
    EXPECT_NE(entry.find("Exec=\"" + usrBin + "/harnolt-prefix\" --prefix"), std::string::npos) << entry;
}

// What the menu entries run: the launcher, installed first where it is not, and the uninstaller.
TEST_F(PrefixTool, StartInstallsWhenNeededAndStartsTheLauncherUninstallerStartsTheUninstaller) {
    auto env = environment();
    env["HARNOLT_PREFIX"] = prefix;
    EXPECT_EQ(tool({"uninstaller"}).status, 1);  // no prefix yet
    copyExecutable(HARNOLT_PREFIX_TOOL, built + "/harnolt-prefix");  // beside the programs it installs
    Ran start = runTool({"start", "--no-autostart"}, env, folder.path(), built + "/harnolt-prefix");
    EXPECT_EQ(start.status, 2);
    start = runTool({"start"}, env, folder.path(), built + "/harnolt-prefix");
    ASSERT_EQ(start.status, 0) << start.err;
    EXPECT_NE(start.out.find("Installed Harnolt in " + prefix), std::string::npos) << start.out;
    EXPECT_TRUE(std::filesystem::exists(config + "/autostart/harnolt.desktop"));
    auto starts = startsRecorded(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].find("harnolt.exe"), std::string::npos) << starts[0];

    start = runTool({"start"}, env, folder.path(), built + "/harnolt-prefix");  // installed: starts only
    EXPECT_EQ(start.out, "");
    EXPECT_EQ(startsRecorded(2).size(), 2u);

    writeFile(built + "/harnuninst", readFile(HARNOLT_RECORDER) + "upgraded", 0755);  // a newer package
    start = runTool({"start"}, env, folder.path(), built + "/harnolt-prefix");
    EXPECT_NE(start.out.find("Installed Harnolt in " + prefix), std::string::npos) << start.out;
    EXPECT_EQ(readFile(prefix + "/drive_c/windows/harnuninst.exe"), readFile(built + "/harnuninst"));
    ASSERT_EQ(startsRecorded(3).size(), 3u);

    ASSERT_EQ(reg({"add", std::string("HKLM\\") + kUninstall, "/v", "UninstallString", "/d", "C:\\Windows\\harnuninst.exe /x", "/f"}).status, 0);
    Ran uninstaller = tool({"uninstaller"});
    ASSERT_EQ(uninstaller.status, 0) << uninstaller.err;
    starts = startsRecorded(4);
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_TRUE(std::any_of(starts.begin(), starts.end(),
                            [](const std::string& s) { return s.find("harnuninst.exe /x") != std::string::npos; }));
    ASSERT_EQ(reg({"delete", std::string("HKLM\\") + kUninstall, "/f"}).status, 0);
    uninstaller = tool({"uninstaller"});
    EXPECT_EQ(uninstaller.status, 1);
    EXPECT_NE(uninstaller.err.find("not installed in " + prefix), std::string::npos) << uninstaller.err;
}

// The stub as a long-running program: it pauses once it has written its record.
pid_t spawnPaused(const std::string& program, const std::string& records) {
    std::string argument = "--pause", record = "HARNOLT_RECORD_DIR=" + records;
    std::string path = program;
    char* argp[] = {path.data(), argument.data(), nullptr};
    char* envp[] = {record.data(), nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, argp[0], nullptr, nullptr, argp, envp);
    return pid;
}

TEST_F(PrefixTool, UninstallEndsTheLauncherAndRemovesWhatWasAddedForThisPrefixOnly) {
    ASSERT_EQ(tool({"install", "--from", built, "--browser", "/x"}).status, 0);
    const std::string menu = data + "/home/applications";
    std::filesystem::create_directories(menu);
    writeFile(menu + "/harnolt.desktop", "[Desktop Entry]\nExec=x\nX-Harnolt-Prefix=" + prefix + "/\n");
    writeFile(menu + "/harnolt-uninstall.desktop",  // written before entries carried the prefix line
              "[Desktop Entry]\nExec=\"/usr/bin/harnolt-prefix\" --prefix \"" + prefix + "\" uninstaller\n");
    writeFile(menu + "/other.desktop", "[Desktop Entry]\nExec=x\nX-Harnolt-Prefix=" + prefix + "-other\n");
    writeFile(menu + "/plain.desktop", "[Desktop Entry]\nExec=\"/usr/bin/harnolt-prefix\" --prefix \"" + prefix + "2\" start\n");
    const pid_t launcher = spawnPaused(prefix + "/drive_c/windows/harnolt.exe", records);
    const pid_t bystander = spawnPaused(built + "/harnolt", records);  // the same program, not this prefix's
    ASSERT_GT(launcher, 0);
    ASSERT_GT(bystander, 0);
    ASSERT_EQ(startsRecorded(2).size(), 2u);

    Ran ran = tool({"uninstall"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    int status = 0;
    EXPECT_EQ(waitpid(launcher, &status, WNOHANG), launcher);  // ended before uninstall returned
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(waitpid(bystander, &status, WNOHANG), 0);
    kill(bystander, SIGKILL);
    waitpid(bystander, &status, 0);
    EXPECT_NE(ran.out.find("Ended the launcher (process " + std::to_string(launcher) + ")"), std::string::npos) << ran.out;
    EXPECT_FALSE(std::filesystem::exists(config + "/autostart/harnolt.desktop"));
    EXPECT_FALSE(std::filesystem::exists(menu + "/harnolt.desktop"));
    EXPECT_FALSE(std::filesystem::exists(menu + "/harnolt-uninstall.desktop"));
    EXPECT_TRUE(std::filesystem::exists(menu + "/other.desktop"));
    EXPECT_TRUE(std::filesystem::exists(menu + "/plain.desktop"));
    EXPECT_TRUE(host::posix::prefixExists(prefix));

    EXPECT_EQ(tool({"uninstall", "--purge", "--purge"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(prefix));
    EXPECT_EQ(tool({"uninstall", "--purge"}).status, 0);  // nothing left: nothing to do
    EXPECT_EQ(tool({"uninstall", "--all"}).status, 2);

    // Only a folder that holds a prefix is purged.
    std::filesystem::create_directories(prefix + "/drive_c");
    writeFile(prefix + "/keep", "mine");
    Ran refused = tool({"uninstall", "--purge"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("is not a prefix"), std::string::npos) << refused.err;
    EXPECT_EQ(readFile(prefix + "/keep"), "mine");
}

// A GNOME desktop as its gsettings sees it, kept in the test's folder: the keyfile backend under
// XDG_CONFIG_HOME, the schemas the system has installed (gnome-settings-daemon-common's
// media-keys among them), and gsettings as the only program on the PATH.
class DesktopKeyBinding : public PrefixTool {
protected:
    static constexpr const char* kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
    static constexpr const char* kEntry = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:";
    static constexpr const char* kCustom0 = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/";

    void SetUp() override {
        PrefixTool::SetUp();
        std::filesystem::create_symlink("/usr/bin/gsettings", bin + "/gsettings");
    }
    std::map<std::string, std::string> gnome(bool wayland = true) const {
        auto env = environment();
        env["GSETTINGS_BACKEND"] = "keyfile";
        env["GSETTINGS_SCHEMA_DIR"] = "/usr/share/glib-2.0/schemas";
        env["WAYLAND_DISPLAY"] = wayland ? "wayland-0" : "";
        env["XDG_SESSION_TYPE"] = wayland ? "wayland" : "x11";
        env["DBUS_SESSION_BUS_ADDRESS"] = busAddress;
        return env;
    }
    Ran toolOn(const std::string& which, std::vector<std::string> args, const std::map<std::string, std::string>& env) {
        args.insert(args.begin(), {"--prefix", which});
        return runTool(args, env, folder.path());
    }
    std::string gsettings(const std::vector<std::string>& args) {
        Ran ran = runTool(args, gnome(), folder.path(), "/usr/bin/gsettings");
        EXPECT_EQ(ran.status, 0) << ran.err;
        while (!ran.out.empty() && ran.out.back() == '\n') ran.out.pop_back();
        return ran.out;
    }
    std::vector<std::string> listed() {
        return parseStringArray(gsettings({"get", kMediaKeys, "custom-keybindings"})).value_or(std::vector<std::string>{"?"});
    }
    std::string entry(const std::string& path, const std::string& key) { return gsettings({"get", kEntry + path, key}); }
    // The user's own shortcuts, there before Harnolt.
    void usersOwnShortcuts() {
        gsettings({"set", kEntry + std::string(kCustom0), "name", "'Mine'"});
        gsettings({"set", kEntry + std::string(kCustom0), "binding", "'<Super>t'"});
        gsettings({"set", kMediaKeys, "custom-keybindings", "['" + std::string(kCustom0) + "', \"/org/it's/\"]"});
    }

    std::string busAddress;
};

TEST_F(DesktopKeyBinding, InstallAddsOneBindingPerPrefixBesideTheUsersOwnAndUninstallRemovesOnlyItsOwn) {
    usersOwnShortcuts();
    const std::vector<std::string> before{kCustom0, "/org/it's/"};
    ASSERT_EQ(listed(), before);
    const std::string ours = desktopKeyBindingPath(prefix);
    const std::string second = folder.path() + "/second";

    Ran ran = toolOn(prefix, {"install", "--from", built, "--no-autostart"}, gnome());
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::string command = host::portal::hotKeyBindCommand(std::filesystem::canonical(HARNOLT_PREFIX_TOOL), prefix);
    EXPECT_NE(ran.out.find("Desktop key binding: Ctrl+F12 runs " + command), std::string::npos) << ran.out;
    std::vector<std::string> expected = before;
    expected.push_back(ours);
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(entry(ours, "binding"), "'<Control>F12'");
    EXPECT_EQ(entry(ours, "command"), "'" + command + "'");
    EXPECT_EQ(entry(ours, "name"), "'Harnolt (" + prefix + ")'");

    ASSERT_EQ(toolOn(prefix, {"install", "--from", built, "--no-autostart"}, gnome()).status, 0);
    EXPECT_EQ(listed(), expected) << "a second install adds no second binding";
    ASSERT_EQ(toolOn(second, {"install", "--from", built, "--no-autostart"}, gnome()).status, 0);
    expected.push_back(desktopKeyBindingPath(second));
    EXPECT_NE(desktopKeyBindingPath(second), ours);
    EXPECT_EQ(listed(), expected) << "each prefix has its own";

    ran = toolOn(prefix, {"uninstall"}, gnome());
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("Removed the desktop's key binding " + ours), std::string::npos) << ran.out;
    EXPECT_EQ(listed(), (std::vector<std::string>{kCustom0, "/org/it's/", desktopKeyBindingPath(second)}));
    EXPECT_EQ(entry(ours, "command"), "''") << "its keys are gone too";
    EXPECT_EQ(entry(kCustom0, "name"), "'Mine'");
    EXPECT_EQ(entry(kCustom0, "binding"), "'<Super>t'");
    ran = toolOn(prefix, {"uninstall"}, gnome());
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out.find("key binding"), std::string::npos) << ran.out;
}

// Where the binding would do harm (GNOME on Xorg: its grab would take the key from the launcher's;
// a desktop whose portal gives the launcher its key) or cannot be made, install adds none, and
// where it is wanted but cannot be made says what the user can add.
TEST_F(DesktopKeyBinding, InstallAddsNoneOutsideAWaylandSessionOnGnomeWithoutThePortal) {
    usersOwnShortcuts();
    const std::vector<std::string> before = listed();
    host::dbus::testing::SessionBus withPortal;
    host::portal::testing::StandInPortal portal{withPortal.address()};
    const struct {
        const char* desktop;
        bool wayland;
        const char* schemaDir;  // "": the schemas of the test's empty data folder only
        bool gsettings;
        bool portal;
        bool hint;
    } cases[] = {
        {"GNOME on Xorg", false, "/usr/share/glib-2.0/schemas", true, false, false},
        {"Wayland with a portal for global shortcuts", true, "/usr/share/glib-2.0/schemas", true, true, false},
        {"Wayland without GNOME's schema", true, "", true, false, true},
        {"Wayland without gsettings", true, "/usr/share/glib-2.0/schemas", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        auto env = gnome(c.wayland);
        if (c.portal) {
            env["DBUS_SESSION_BUS_ADDRESS"] = withPortal.address();
            env["XDG_CURRENT_DESKTOP"] = StandInPortal::kDesktop;
        }
        env["GSETTINGS_SCHEMA_DIR"] = c.schemaDir;
        if (!c.gsettings) std::filesystem::remove(bin + "/gsettings");
        const Ran ran = toolOn(prefix, {"install", "--from", built, "--no-autostart"}, env);
        if (!c.gsettings) std::filesystem::create_symlink("/usr/bin/gsettings", bin + "/gsettings");
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err.find("key binding"), std::string::npos) << ran.err << "none of these is a fault";
        EXPECT_EQ(listed(), before);
        EXPECT_EQ(ran.out.find("Desktop key binding"), std::string::npos) << ran.out;
        EXPECT_EQ(ran.out.find("add a keyboard shortcut of the desktop that runs: ") != std::string::npos, c.hint) << ran.out;
    }
}

// Another shortcut on Ctrl+F12 (the user's own custom one, or one of GNOME's) keeps the key: install
// adds no binding (and drops its own from an earlier install) and says what holds the key and what
// to do; a shortcut on another key or modifiers stands beside it.
TEST_F(DesktopKeyBinding, InstallNeverTakesCtrlF12FromAnotherShortcutAndSaysWhatHoldsIt) {
    const std::string ours = desktopKeyBindingPath(prefix);
    const struct {
        const char* what;
        std::string schema, key, value;  // the other shortcut
        bool earlierInstall;             // ours was there before it
        const char* said;                // what install says; "": ours is added
    } cases[] = {
        {"a custom shortcut", kEntry + std::string(kCustom0), "binding", "'<Control>F12'", false,
         "Ctrl+F12 is already the key of your GNOME custom shortcut \"Mine\" (it runs: my-browser --new)"},
        {"a custom shortcut spelt otherwise", kEntry + std::string(kCustom0), "binding", "'<Primary>f12'", false,
         "your GNOME custom shortcut \"Mine\""},
        {"a custom shortcut added after ours", kEntry + std::string(kCustom0), "binding", "'<Ctrl>F12'", true,
         "your GNOME custom shortcut \"Mine\""},
        {"a media key", kMediaKeys, "home", "['<Control>F12']", false,
         "Ctrl+F12 is already GNOME's shortcut home (org.gnome.settings-daemon.plugins.media-keys)"},
        {"the window manager's", "org.gnome.desktop.wm.keybindings", "toggle-fullscreen", "['<Super>f', '<Control>F12']",
         false, "GNOME's shortcut toggle-fullscreen (org.gnome.desktop.wm.keybindings)"},
        {"another modifier", kEntry + std::string(kCustom0), "binding", "'<Control><Shift>F12'", false, ""},
        {"another key", kMediaKeys, "home", "['<Control>F11']", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.earlierInstall) {
            ASSERT_EQ(toolOn(prefix, {"install", "--from", built, "--no-autostart"}, gnome()).status, 0);
        }
        gsettings({"set", kEntry + std::string(kCustom0), "name", "'Mine'"});
        gsettings({"set", kEntry + std::string(kCustom0), "command", "'my-browser --new'"});
        std::vector<std::string> paths = listed();
        if (std::find(paths.begin(), paths.end(), kCustom0) == paths.end()) paths.insert(paths.begin(), kCustom0);
        gsettings({"set", kMediaKeys, "custom-keybindings", stringArrayText(paths)});
        gsettings({"set", c.schema, c.key, c.value});

        const Ran ran = toolOn(prefix, {"install", "--from", built, "--no-autostart"}, gnome());
        EXPECT_EQ(ran.status, 0) << ran.err;
        if (*c.said) {
            EXPECT_NE(ran.err.find(c.said), std::string::npos) << ran.err;
            EXPECT_NE(ran.err.find("so no shortcut for Harnolt was added"), std::string::npos) << ran.err;
            EXPECT_NE(ran.err.find("then run harnolt-prefix install again"), std::string::npos) << ran.err;
            EXPECT_EQ(listed(), std::vector<std::string>{kCustom0}) << "the key was taken";
            EXPECT_EQ(ran.out.find("Desktop key binding"), std::string::npos) << ran.out;
        } else {
            EXPECT_EQ(ran.err.find("Ctrl+F12"), std::string::npos) << ran.err;
            EXPECT_EQ(listed(), (std::vector<std::string>{kCustom0, ours}));
        }
        EXPECT_EQ(ran.out.find("add a keyboard shortcut of the desktop"), std::string::npos) << ran.out;
        EXPECT_EQ(entry(kCustom0, "command"), "'my-browser --new'") << "the user's own shortcut changed";
        // The next case starts from none.
        gsettings({"reset", c.schema, c.key});
        gsettings({"reset-recursively", kEntry + std::string(kCustom0)});
        gsettings({"reset-recursively", kEntry + ours});
        gsettings({"reset", kMediaKeys, "custom-keybindings"});
    }
}

TEST(GnomeAccelerators, OnlyControlAloneWithF12IsCtrlF12) {
    for (const char* yes : {"<Control>F12", "<Ctrl>F12", "<Primary>F12", "<control>f12", "<Control><Control>F12"})
        EXPECT_TRUE(isCtrlF12(yes)) << yes;
    for (const char* no : {"F12", "<Control>F11", "<Control><Shift>F12", "<Alt>F12", "<Super><Control>F12",
                           "<Control>F120", "<Control", "", "<Control>"})
        EXPECT_FALSE(isCtrlF12(no)) << no;
}

// The bound command with no launcher to reach: it fails and says why; once harnuninst has removed
// the launcher from the prefix, the binding can never work again and goes.
TEST_F(DesktopKeyBinding, HotkeyWithNoLauncherFailsAndABindingOfAnUninstalledLauncherGoes) {
    host::dbus::testing::SessionBus bus;
    busAddress = bus.address();
    ASSERT_EQ(toolOn(prefix, {"install", "--from", built, "--no-autostart"}, gnome()).status, 0);
    const std::string ours = desktopKeyBindingPath(prefix);
    ASSERT_EQ(listed(), std::vector<std::string>{ours});

    Ran ran = toolOn(prefix, {"hotkey"}, gnome());
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "harnolt-prefix: the launcher of " + prefix + " is not running ('harnolt-prefix --prefix " + prefix +
                           " start' starts it)\n");
    EXPECT_EQ(listed(), std::vector<std::string>{ours});

    std::filesystem::remove(prefix + "/drive_c/windows/harnolt.exe");  // what harnuninst does
    ran = toolOn(prefix, {"hotkey"}, gnome());
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "harnolt-prefix: Harnolt is not installed in " + prefix + " any more\n");
    EXPECT_NE(ran.out.find("Removed the desktop's key binding " + ours), std::string::npos) << ran.out;
    EXPECT_TRUE(listed().empty());

    auto noBus = gnome();
    noBus["DBUS_SESSION_BUS_ADDRESS"] = "";
    ran = toolOn(prefix, {"hotkey"}, noBus);
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("cannot reach the launcher of " + prefix + ": no session bus"), std::string::npos) << ran.err;
    EXPECT_EQ(toolOn(prefix, {"hotkey", "now"}, gnome()).status, 2);
}

TEST(GSettingsText, StringArraysReadAndWrittenAsGSettingsDoes) {
    const struct {
        const char* text;
        std::optional<std::vector<std::string>> items;
    } cases[] = {
        {"@as []", std::vector<std::string>{}},
        {"[]", std::vector<std::string>{}},
        {"['/a/']", std::vector<std::string>{"/a/"}},
        {"['/a/', \"/it's/\", '/b\\\\c/']", std::vector<std::string>{"/a/", "/it's/", "/b\\c/"}},
        {"['/q\\'/']", std::vector<std::string>{"/q'/"}},
        {"['/a/'", std::nullopt},
        {"['/a/',]", std::nullopt},
        {"['/a/'] x", std::nullopt},
        {"['/tab\\t/']", std::nullopt},  // never written back changed
        {"/a/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseStringArray(c.text), c.items) << c.text;
        if (c.items) {
            EXPECT_EQ(parseStringArray(stringArrayText(*c.items)), c.items) << c.text;
        }
    }
    EXPECT_EQ(stringArrayText({"/a/", "/it's/"}), "['/a/', '/it\\'s/']");
}

TEST(DesktopEntry, ExecLinesGiveTheirProgram) {
    const struct {
        const char* file;
        std::optional<std::string> program;
    } cases[] = {
        {"[Desktop Entry]\nExec=/usr/bin/firefox-esr %u\n", "/usr/bin/firefox-esr"},
        {"[Desktop Entry]\nExec=\"/opt/a b/c\" %U\n", "/opt/a b/c"},
        {"[Desktop Entry]\nExec=\"/opt/q\\\\\"x\" %U\n", "/opt/q\"x"},
        {"[Desktop Entry]\nExec=\"/opt/a\\sb\" %U\n", "/opt/a b"},
        {"[Desktop Entry]\nExec=/opt/a\\sb %U\n", "/opt/a"},
        {"[Other]\nExec=/usr/bin/no\n", std::nullopt},
        {"[Desktop Entry]\nExec=\"/unterminated\n", std::nullopt},
        {"[Desktop Entry]\nExec=\n", std::nullopt},
        {"[Desktop Entry]\nExec=surely-not-a-program-here %u\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopEntryProgram(c.file), c.program) << c.file;
}

}  // namespace
}  // namespace prefix_tool
