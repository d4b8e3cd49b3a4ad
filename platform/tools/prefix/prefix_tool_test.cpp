#include "prefix_tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include "browser_discovery.h"
#include "desktop_entry.h"
#include "prefix_contents.h"
#include "desktop_key_binding.h"
#include "host/dbus/testing/session_bus.h"
#include "host/portal/hot_key_service_name.h"
#include "host/portal/testing/stand_in_portal.h"
#include "host/posix/posix_machine.h"
#include "host/posix/prefix.h"
#include "host/posix/program_log.h"
#include "host/posix/test_prefix.h"

// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;

namespace prefix_tool {
namespace {

using host::portal::testing::StandInPortal;
using host::posix::test::copyExecutable;
using host::posix::test::readFile;
using host::posix::test::waitFor;
using host::posix::test::writeFile;

// The status stays -1 when the program could not be started or was ended by a signal, so neither
// passes for an exit status.
struct Ran {
    int status = -1;
    std::string out, err;
};

// The real executable, with the environment changed as given ("" removes a variable).
Ran runTool(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& scratch, const std::string& program = HARNOLT_PREFIX_TOOL) {
    // Variables named in env are left out of the inherited ones here and added below when they
    // have a value. An empty value therefore removes the variable instead of setting it to
    // nothing.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (!env.count(entry.substr(0, entry.find('=')))) environment.push_back(entry);
    }
    for (const auto& [name, value] : env)
        if (!value.empty()) environment.push_back(name + "=" + value);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointers are taken only after both string lists are complete, because a list that grows
    // may move its strings and leave earlier pointers dangling.
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(a.data());
    for (auto& e : environment) envp.push_back(e.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    // Output goes to files, so a program that prints much cannot block on a full pipe while the
    // test waits for its end. The two names are the same for each run in a folder and are
    // truncated, so runs must not overlap.
    const std::string outPath = scratch + "/out", errPath = scratch + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    Ran ran;
    // The program is started by its path, without a search of the PATH.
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
    // Modes count as well as contents, so a program that only lost its execute bits makes two
    // snapshots differ. Times are not kept, so a file rewritten with the same content and mode
    // does not.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        files[entry.path().string()] = std::to_string(st.st_mode) + ":" +
                                       (entry.is_regular_file() ? readFile(entry.path().string()) : std::string());
    }
    return files;
}

// The usual course is to run tool or reg, then look at the hives through hive and at the starts
// through startsRecorded. The prefix itself is not created by SetUp, so tests can see which
// commands create it.
class PrefixTool : public ::testing::Test {
protected:
    // Declared first because the paths below are built from it when the fixture is constructed.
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

    // Every place where the tool looks for settings, data or programs of the user points into the
    // test's folder. The empty HARNOLT_PREFIX removes the variable, so a value from the
    // surrounding session cannot leak in.
    std::map<std::string, std::string> environment() const {
        return {{"PATH", bin},  {"XDG_CONFIG_HOME", config}, {"XDG_DATA_HOME", data + "/home"},
                {"XDG_DATA_DIRS", data}, {"HARNOLT_PREFIX", ""}, {"HARNOLT_RECORD_DIR", records}};
    }
    // Runs the real executable on this test's prefix; --prefix goes first because options have to
    // stand before the command.
    Ran tool(std::vector<std::string> args) {
        args.insert(args.begin(), {"--prefix", prefix});
        return runTool(args, environment(), folder.path());
    }

    // reg in this process, on the same prefix, made first as install makes it.
    Ran reg(std::vector<std::string> args) {
        // Called each time, so createPrefix also meets prefixes with hives already filled, and the
        // tests rely on it leaving them as they are.
        host::posix::createPrefix(prefix);
        args.insert(args.begin(), {"--prefix", prefix, "reg"});
        std::ostringstream out, err;
        Ran ran;
        ran.status = run(args, out, err);
        ran.out = out.str();
        ran.err = err.str();
        return ran;
    }

    // Reads the hive anew through a machine of its own, so the test sees what was stored. The tree
    // is copied because the one in the callback belongs to the machine, which is gone when this
    // returns.
    host::RegistryTree hive(host::Hive which) {
        host::posix::PosixMachine machine(prefix);
        host::RegistryTree copy;
        machine.readRegistry(which, [&](const host::RegistryTree& t) { copy = t; });
        return copy;
    }

    // A desktop whose default browser setting names a .desktop file with this Exec line.
    void desktopBrowser(const std::string& execLine) {
        // The script answers just the one question for the default browser and fails for others.
        // It uses nothing but the shell's own commands, since the PATH holds no more.
        writeFile(bin + "/xdg-settings", "#!/bin/sh\n[ \"$1 $2\" = \"get default-web-browser\" ] && echo my-browser.desktop\n", 0755);
        // The action group and the translated Exec line before the right one are decoys: a reader
        // that ignores groups, or takes the first line starting with Exec, would pick /wrong.
        writeFile(data + "/applications/my-browser.desktop",
                  "[Desktop Action New]\nExec=/wrong\n[Desktop Entry]\nName=Mine\nExec[de]=/wrong\nExec=" + execLine + "\n");
    }

    // The stub's records: one line of arguments a start.
    std::vector<std::string> startsRecorded(std::size_t expected) {
        // Waits until at least the expected number of records is there, since a started program
        // runs on by itself after the tool has ended. Records add up over a test, so the number is
        // the total so far. After a timeout the test is marked failed and the records found are
        // returned.
        std::vector<std::string> starts;
        EXPECT_TRUE(waitFor([&] {
            std::size_t n = 0;
            // A name with ".part" is a record still being written; it is not counted, so the texts
            // read below are complete.
            for (const auto& e : std::filesystem::directory_iterator(records))
                n += e.path().string().find(".part") == std::string::npos;
            return n >= expected;
        }, host::posix::test::WakeOn::changeIn(records)));
        for (const auto& e : std::filesystem::directory_iterator(records)) {
            if (e.path().string().find(".part") != std::string::npos) continue;
            std::string args, text = readFile(e.path().string());
            // Takes the lines that begin with "arg=", 4 characters, and joins the rest with
            // spaces: "arg=a" and "arg=b c" give "a b c". Only lines closed by a newline are read.
            for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                if (text.compare(start, 4, "arg=") == 0) args += (args.empty() ? "" : " ") + text.substr(start + 4, end - start - 4);
            starts.push_back(args);
        }
        // Folder order is not defined and the programs run side by side, so the result is sorted
        // to be comparable.
        std::sort(starts.begin(), starts.end());
        return starts;
    }
};

// The test's own copy of the key's path. It is where a key given as HKCR\http\shell\open\command
// is stored, in the machine's hive.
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
              "TryExec=" HARNOLT_PREFIX_TOOL "\n"
              "Exec=\"" HARNOLT_PREFIX_TOOL "\" --prefix \"" + prefix + "\" logon\n"
              "Terminal=false\nNoDisplay=true\nX-Harnolt-Prefix=" + prefix + "\n");

    const auto before = snapshot(folder.path() + "/prefix");
    Ran second = tool({"install", "--from", built});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(snapshot(folder.path() + "/prefix"), before);
}

// GLib's reading of a key of an entry's [Desktop Entry] group: what a desktop makes of it.
std::optional<std::string> glibValue(const std::string& entry, const char* key) {
    GKeyFile* file = g_key_file_new();
    std::optional<std::string> value;
    if (g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr))
        if (gchar* text = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr)) {
            value = text;
            g_free(text);
        }
    g_key_file_free(file);
    return value;
}

// Runs an entry as a desktop does at log-on, through GLib's launcher, and waits for what it
// started to end; false when GLib would not run it (malformed, or its TryExec is missing).
bool launchedByGLib(const std::string& entry, const std::string& records) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    if (!info) return false;
    GAppLaunchContext* context = g_app_launch_context_new();
    g_app_launch_context_setenv(context, "HARNOLT_RECORD_DIR", records.c_str());
    GPid pid = 0;
    const bool launched = g_desktop_app_info_launch_uris_as_manager(
        info, nullptr, context, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
        [](GDesktopAppInfo*, GPid started, gpointer into) { *static_cast<GPid*>(into) = started; }, &pid, nullptr);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    g_object_unref(context);
    g_object_unref(info);
    return launched && pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The log-on entry of a prefix whose path holds every character the entries escape or quote:
// GLib reads back the same prefix, runs logon on exactly it, and uninstall finds the entry again.
TEST_F(PrefixTool, TheLogOnEntryCarriesAnyPrefixAsGLibReadsIt) {
    const std::string names[] = {
        " lead and trail ",
        "q\"uote'd $HOME `id` ;#=[x]",
        "100% %u %%f",
        "back\\slash \\n \\s \\\\",
        "\u00e9t\u00e9 \u65e5\u672c",
    };
    const std::string entry = config + "/autostart/harnolt.desktop";
    for (std::size_t i = 0; i < std::size(names); ++i) {
        prefix = folder.path() + "/" + names[i];
        Ran ran = tool({"install", "--from", built, "--browser", "/bin/sh"});
        ASSERT_EQ(ran.status, 0) << names[i] << ": " << ran.err;
        EXPECT_EQ(glibValue(entry, "X-Harnolt-Prefix"), prefix);
        EXPECT_EQ(glibValue(entry, "TryExec"), HARNOLT_PREFIX_TOOL);  // skipped once the tool is gone
        Ran valid = runTool({entry}, {}, folder.path(), "/usr/bin/desktop-file-validate");
        EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
        const std::string logon = records + "/" + std::to_string(i);
        std::filesystem::create_directories(logon);
        EXPECT_TRUE(launchedByGLib(entry, logon)) << readFile(entry);
        EXPECT_TRUE(waitFor([&] {
            for (const auto& e : std::filesystem::directory_iterator(logon))
                if (readFile(e.path().string()).find("\nprefix=" + prefix + "\n") != std::string::npos) return true;
            return false;
        }, host::posix::test::WakeOn::changeIn(logon))) << names[i] << ": logon did not run on this prefix";
        EXPECT_EQ(tool({"uninstall"}).status, 0);
        EXPECT_FALSE(std::filesystem::exists(entry)) << names[i];
    }
}

// A path the entries cannot carry as it is meant: a line of its own would be a key of the entry,
// run at log-on. install refuses it before making anything, and says why without the raw bytes.
TEST_F(PrefixTool, InstallRefusesAPrefixTheDesktopsEntriesCannotName) {
    const struct {
        std::string name, problem, shown;
    } cases[] = {
        {"nl\nExec=sh -c \"id > PWNED\"\nX-A=", "control character", "nl\\nExec=sh -c \"id > PWNED\"\\nX-A="},
        {"tab\there", "control character", "tab\\x09here"},
        {"esc\x1b[31m", "control character", "esc\\x1b[31m"},
        {"latin1-\xe9t\xe9", "not UTF-8", "latin1-\\xe9t\\xe9"},
    };
    for (const auto& c : cases) {
        prefix = folder.path() + "/" + c.name;
        Ran ran = tool({"install", "--from", built, "--browser", "/bin/sh"});
        EXPECT_EQ(ran.status, 1) << c.shown;
        EXPECT_NE(ran.err.find(c.problem), std::string::npos) << ran.err;
        EXPECT_NE(ran.err.find(folder.path() + "/" + c.shown), std::string::npos) << ran.err;
        EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
        EXPECT_FALSE(std::filesystem::exists(prefix));
        EXPECT_FALSE(std::filesystem::exists(config + "/autostart/harnolt.desktop"));
    }
}

TEST_F(PrefixTool, InstallKeepsABrowserThatIsSetUnlessToldOne) {
    desktopBrowser("/usr/bin/other-browser");
    ASSERT_EQ(reg({"add", "HKCR\\http\\shell\\open\\command", "/ve", "/d", "\"C:\\b.exe\" \"%1\""}).status, 0);
    ASSERT_EQ(tool({"install", "--from", built, "--no-autostart"}).status, 0);
    EXPECT_EQ(hive(host::Hive::LocalMachine).value(kHttpCommand, ""), host::regString("\"C:\\b.exe\" \"%1\""));
    EXPECT_FALSE(std::filesystem::exists(config + "/autostart/harnolt.desktop"));

    writeFile(prefix + "/drive_c/b/browser", "", 0755);
    ASSERT_EQ(tool({"install", "--from", built, "--no-autostart", "--browser", prefix + "/drive_c/b/browser"}).status, 0);
    EXPECT_EQ(hive(host::Hive::LocalMachine).value(kHttpCommand, ""), host::regString("\"C:\\b\\browser\" \"%1\""));
}

TEST_F(PrefixTool, InstallFindsTheDesktopsBrowserInItsOrder) {
    writeFile(folder.path() + "/alternatives/x-www-browser", "", 0755);  // replaced by a link below
    std::filesystem::remove(folder.path() + "/alternatives/x-www-browser");
    writeFile(folder.path() + "/real/firefox", "#!/bin/sh\n", 0755);
    writeFile(bin + "/bare-browser", "#!/bin/sh\n", 0755);
    // Each case changes what the one before left, removing the browser found last so that the next
    // candidate in the order comes up. The cases cannot be reordered or run alone.
    struct Case {
        std::function<void()> arrange;
        std::string command;  // "" for none found
    };
    const Case cases[] = {
        {[&] { desktopBrowser("bare-browser %U"); }, "\"Z:" + bin + "/bare-browser\" \"%1\""},
        {[&] {
             std::filesystem::remove(bin + "/xdg-settings");
             // Two links in a row lead from x-www-browser to firefox, as the alternatives system
             // lays them out. The expected command names the file at the end, so the links have to
             // be followed.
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
        // A browser that is already registered would be kept, so each case starts with a new
        // prefix.
        std::filesystem::remove_all(prefix);
        Ran ran = tool({"install", "--from", built, "--no-autostart"});
        EXPECT_EQ(ran.status, 0) << ran.err;
        std::string expected = c.command;
        // The expected text is written with host slashes, and the registry holds the Windows form
        // of it.
        for (char& ch : expected)
            if (ch == '/') ch = '\\';
        auto value = hive(host::Hive::LocalMachine).value(kHttpCommand, "");
        // Finding none is no failure: the status above is still 0, the value is absent and the
        // user is told.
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
    // The message has to name the file that is missing, not only the folder, so a wrong --from can
    // be recognised.
    EXPECT_NE(ran.err.find(folder.path() + "/nowhere/harnolt"), std::string::npos) << ran.err;
}

TEST_F(PrefixTool, LogonStartsEveryRunValueAndNamesTheOnesThatFail) {
    ASSERT_EQ(tool({"install", "--from", built, "--no-autostart", "--browser", "/bin/sh"}).status, 0);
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
    ASSERT_EQ(tool({"install", "--from", built, "--no-autostart", "--browser", "/bin/sh"}).status, 0);
    EXPECT_EQ(tool({"reg", "query", "HKLM\\Software"}).status, 0);
}

TEST_F(PrefixTool, InstallRemovesWhatAKilledInstallLeft) {
    ASSERT_EQ(tool({"install", "--from", built, "--no-autostart", "--browser", "/bin/sh"}).status, 0);
    const std::string windows = prefix + "/drive_c/windows";
    const std::vector<std::string> stale = {windows + "/harnolt.exe.tmp-Ab12Cd", windows + "/harnuninst.exe.tmp-q1W2e3"};
    for (const auto& path : stale) writeFile(path, "half a program");
    writeFile(windows + "/notes.tmp-Ab12Cd", "mine");
    ASSERT_EQ(tool({"install", "--from", built, "--no-autostart"}).status, 0);
    for (const auto& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(windows + "/notes.tmp-Ab12Cd"));
}

TEST_F(PrefixTool, LogonWithNothingToStartStartsNothing) {
    // A bare prefix without install has no Harnolt value in its Run key, so an absent or empty key
    // has to count as success.
    host::posix::createPrefix(prefix);
    Ran ran = tool({"logon"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(std::filesystem::is_empty(records));
}

TEST_F(PrefixTool, RegQueryPrintsAsWindowsRegDoes) {
    // The hive is written before the prefix is set up, and reg then completes the rest around it.
    // It holds a value of each type that reg prints, and a subkey.
    writeFile(host::posix::userHivePath(prefix),
              "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n@=\"default\"\n\"Sz\"=\"a b\"\n\"Dw\"=dword:0000001f\n"
              "\"Bin\"=hex:0a,ff\n\"Ex\"=hex(2):25,41,25,00\n\"Multi\"=hex(7):61,00,62,00,00\n"
              "\"Q\"=hex(b):01,00,00,00,00,00,00,01\n\"None\"=hex(0):\n"
              "[HKEY_CURRENT_USER\\Software\\T\\Sub]\n");
    // The key is typed in small letters to show that case does not matter in the search. The root
    // is printed by its long name and the rest as typed. The eight bytes 01,00,00,00,00,00,00,01
    // are stored lowest first, so they read 0x100000000000001 with the leading zero dropped. The
    // subkey is listed, but not entered without /s.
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
    // The value is stored as "Dw" and is printed the way it was asked for.
    Ran one = reg({"query", "HKCU\\Software\\T", "/v", "dw"});
    EXPECT_EQ(one.out, "\nHKEY_CURRENT_USER\\Software\\T\n    dw    REG_DWORD    0x1f\n\n");
    EXPECT_EQ(reg({"query", "HKCU\\Software\\T", "/ve"}).out, "\nHKEY_CURRENT_USER\\Software\\T\n    (Default)    REG_SZ    default\n\n");

    // Covers a missing key, a missing value and a key without a default value. Nothing may reach
    // the standard output, so a script reading it sees no half answer.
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
        {{"/t", "REG_QWORD", "/d", "18446744073709551615"}, host::RegistryValue{11, std::vector<std::uint8_t>(8, 0xFF)}},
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
             {"/t", "REG_WHAT", "/d", "1"}, {"/q"},
             // Digits only: what a library's number reading also takes (a sign, blanks, a second
             // "0x") is no number reg takes.
             {"/t", "REG_BINARY", "/d", "-1+2 3"}, {"/t", "REG_BINARY", "/d", "+1"}, {"/t", "REG_BINARY", "/d", "1 "},
             {"/t", "REG_BINARY", "/d", "0x10"}, {"/t", "REG_DWORD", "/d", "0x0x10"}, {"/t", "REG_QWORD", "/d", "0X0x1f"},
             {"/t", "REG_DWORD", "/d", "0x+1"}, {"/t", "REG_QWORD", "/d", "18446744073709551616"}}) {
        std::vector<std::string> args{"add", "HKLM\\Software\\Added", "/v", "W", "/f"};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_EQ(reg(args).status, 2) << bad.back();
    }
    EXPECT_FALSE(hive(host::Hive::LocalMachine).value("Software\\Added", "W"));
    EXPECT_EQ(reg({"add", "HKXX\\Software"}).status, 2);
    EXPECT_EQ(reg({"add", "HKLM\\" + std::string(256, 'k')}).status, 1);
}

// reg add and reg import hold a value name to one rule: its length in UTF-16 units, as Windows
// counts it, whatever its length in bytes.
TEST_F(PrefixTool, RegAddAndImportTakeTheSameValueNames) {
    auto repeated = [](std::string_view text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += text;
        return out;
    };
    const struct {
        std::string name;
        bool fits;
    } cases[] = {
        {repeated("\xC3\xA9", 9000), true},    // é: 18,000 bytes, 9,000 units
        {repeated("\xE2\x82\xAC", 16383), true},
        {repeated("\xC3\xA9", 16384), false},
        {std::string(16384, 'v'), false},
    };
    const std::string file = folder.path() + "/name.reg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        reg({"delete", "HKCU\\Names", "/f"});  // each path starts without the key
        Ran added = reg({"add", "HKCU\\Names", "/v", c.name, "/d", "x"});
        EXPECT_EQ(added.status, c.fits ? 0 : 1) << added.err;
        EXPECT_EQ(hive(host::Hive::CurrentUser).value("Names", c.name).has_value(), c.fits);
        reg({"delete", "HKCU\\Names", "/f"});  // each path starts without the key
        writeFile(file, "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Names]\n\"" + c.name + "\"=\"x\"\n");
        Ran imported = reg({"import", file});
        EXPECT_EQ(imported.status, c.fits ? 0 : 1) << imported.err;
        EXPECT_EQ(hive(host::Hive::CurrentUser).value("Names", c.name).has_value(), c.fits);
    }
    Ran broken = reg({"add", "HKCU\\Names", "/v", "a\nb", "/d", "x"});
    EXPECT_EQ(broken.status, 1) << "a name no .reg line can hold";
    EXPECT_NE(broken.err.find("not a valid value name"), std::string::npos) << broken.err;
    EXPECT_FALSE(hive(host::Hive::CurrentUser).value("Names", "a\nb"));
}

TEST_F(PrefixTool, RegDeleteTakesValuesAndWholeKeys) {
    // Adding the deepest key also creates A and A\B on the way.
    ASSERT_EQ(reg({"add", "HKCU\\A\\B\\C", "/v", "x", "/d", "1"}).status, 0);
    ASSERT_EQ(reg({"add", "HKCU\\A", "/v", "y", "/d", "2"}).status, 0);
    EXPECT_EQ(reg({"delete", "HKCU\\A", "/v", "y"}).status, 2) << "asks first without /f";
    EXPECT_EQ(reg({"delete", "HKCU\\A", "/v", "y", "/f"}).status, 0);
    // The same command again finds nothing, and deleting what is not there is a failure.
    EXPECT_EQ(reg({"delete", "HKCU\\A", "/v", "y", "/f"}).status, 1);
    // The key goes with its subkey C and the value in it, while its parent A stays.
    EXPECT_EQ(reg({"delete", "HKCU\\A\\B", "/f"}).status, 0);
    EXPECT_FALSE(hive(host::Hive::CurrentUser).keyExists("A\\B"));
    EXPECT_TRUE(hive(host::Hive::CurrentUser).keyExists("A"));
    EXPECT_EQ(reg({"delete", "HKCU\\A\\B", "/f"}).status, 1);
    // A root key itself cannot be deleted, even with /f.
    EXPECT_EQ(reg({"delete", "HKCU", "/f"}).status, 1);
}

TEST_F(PrefixTool, ExportThenImportGivesTheSameTree) {
    ASSERT_EQ(reg({"add", "HKCR\\http\\shell\\open\\command", "/ve", "/d", "\"C:\\b.exe\" \"%1\""}).status, 0);
    // A key without values or subkeys leaves only its header line in the file, and it has to come
    // back too.
    ASSERT_EQ(reg({"add", "HKCR\\http\\Empty"}).status, 0);
    ASSERT_EQ(reg({"add", "HKCR\\http", "/v", "Bin", "/t", "REG_BINARY", "/d", "0102"}).status, 0);
    const host::RegistryTree before = hive(host::Hive::LocalMachine);
    const std::string file = folder.path() + "/http.reg";
    ASSERT_EQ(reg({"export", "HKCR\\http", file}).status, 0);
    // rfind with position 0 tests whether the text begins with this. The header is followed by the
    // key under the root name that was asked for, not by its place in the machine's hive.
    EXPECT_EQ(readFile(file).rfind("Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\http]\n", 0), 0u);
    EXPECT_EQ(reg({"export", "HKCR\\http", file}).status, 1) << "no overwrite without /y";
    // The keys are removed first, so the comparison below can only succeed through what the import
    // brings back.
    ASSERT_EQ(reg({"delete", "HKCR\\http", "/f"}).status, 0);
    ASSERT_EQ(reg({"import", file}).status, 0);
    EXPECT_TRUE(hive(host::Hive::LocalMachine) == before);
    // /y allows overwriting the file but does not help when the key does not exist.
    EXPECT_EQ(reg({"export", "HKCR\\nope", file, "/y"}).status, 1);
}

TEST_F(PrefixTool, ARootKeyWithValuesGoesOutAndComesBackForEachHive) {
    // HKCR has no hive of its own and is kept inside the machine's, so its root values take
    // another way than those of the two other roots.
    for (const char* root : {"HKLM", "HKCU", "HKCR"}) {
        SCOPED_TRACE(root);
        ASSERT_EQ(reg({"add", root, "/v", "OnTheRoot", "/d", "1", "/f"}).status, 0);
        ASSERT_EQ(reg({"add", root, "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", "%A%", "/f"}).status, 0);
        ASSERT_EQ(reg({"add", std::string(root) + "\\Below", "/v", "v", "/d", "2", "/f"}).status, 0);
        // Both hives are kept for comparison, so values that an import puts into the wrong one are
        // noticed.
        const host::RegistryTree system = hive(host::Hive::LocalMachine), user = hive(host::Hive::CurrentUser);
        const std::string file = folder.path() + "/" + root + ".reg";
        ASSERT_EQ(reg({"export", root, file}).status, 0);
        // In "%A%" each character takes two bytes, low byte first: 25,00, 41,00 and 25,00,
        // followed by 00,00 for the end.
        EXPECT_NE(readFile(file).find("\"Path\"=hex(2):25,00,41,00,25,00,00,00\n"), std::string::npos)
            << "UTF-16, as a Version 5.00 file holds it: " << readFile(file);
        // /va removes only the values of the key, so the subkey needs a delete of its own.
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
    // The hives are compared as file text, so even a rewrite that kept the same meaning would show
    // if it changed a byte.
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
        // The message has the form file:line: reason, with lines counted from 1 and the header as
        // the first.
        EXPECT_NE(ran.err.find(file + c.error), std::string::npos) << ran.err;
        EXPECT_EQ(readFile(host::posix::systemHivePath(prefix)), systemBefore);
        EXPECT_EQ(readFile(host::posix::userHivePath(prefix)), userBefore);
    }
}

TEST_F(PrefixTool, ImportsARegeditExport) {
    // FF FE is the byte order mark of UTF-16 with the low byte first, the encoding in which
    // regedit writes its exports.
    std::string wide = "\xFF\xFE";
    for (char c : std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\r\n"
                              "@=\"\\\"C:\\\\b.exe\\\" \\\"%1\\\"\"\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n\"n\"=dword:00000002\r\n")) {
        // All the characters are ASCII, so a zero byte after each one makes it UTF-16.
        wide += c;
        wide += '\0';
    }
    writeFile(folder.path() + "/wide.reg", wide);
    ASSERT_EQ(reg({"import", folder.path() + "/wide.reg"}).status, 0);
    // The file has its quotes and backslashes escaped; the stored command must have neither escape
    // left. The two keys in the file go to different hives.
    EXPECT_EQ(hive(host::Hive::LocalMachine).value(kHttpCommand, ""), host::regString("\"C:\\b.exe\" \"%1\""));
    EXPECT_EQ(hive(host::Hive::CurrentUser).value("Software\\X", "n"), host::regDword(2));
}

TEST_F(PrefixTool, ADamagedOrReadOnlyHiveFailsTheCommand) {
    host::posix::createPrefix(prefix);
    writeFile(host::posix::systemHivePath(prefix), "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n");
    EXPECT_EQ(reg({"query", "HKLM\\A"}).status, 1);
    EXPECT_EQ(tool({"install", "--from", built, "--no-autostart", "--browser", "/bin/sh"}).status, 1);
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
    // The prefix exists, so the usage errors below cannot be confused with a missing prefix.
    host::posix::createPrefix(prefix);
    Ran help = tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: harnolt-prefix", 0), 0u);
    Ran version = tool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "harnolt-prefix (Harnolt) " HARNOLT_VERSION "\n");
    // The cases fail at different places: no command, an unknown one and an unknown option in run,
    // surplus arguments in run, and wrong arguments in the functions of path, reg, install and
    // uninstall. All have to end with status 2.
    for (const std::vector<std::string>& usage : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"--bogus", "install"}, {"logon", "extra"}, {"path"}, {"reg"}, {"reg", "query"},
             {"install", "--what"}, {"start", "x"}, {"uninstaller", "x"}, {"uninstall", "x"}}) {
        Ran ran = tool(usage);
        EXPECT_EQ(ran.status, 2) << (usage.empty() ? "" : usage[0]);
        EXPECT_NE(ran.err.find("harnolt-prefix: "), std::string::npos);
    }
    // The ".." cancels the folder before it although that does not exist. The drive letter works
    // in small letters, and "Windows" becomes the existing folder "windows", while x.exe, which is
    // not there, is kept as written.
    Ran path = tool({"path", "c:\\Missing\\..\\Windows\\x.exe"});
    EXPECT_EQ(path.status, 0);
    EXPECT_EQ(path.out, prefix + "/drive_c/windows/x.exe\n");
    // A drive other than C: and Z: has no place on the host, which is a failure and not a usage
    // error.
    EXPECT_EQ(tool({"path", "D:\\x"}).status, 1);

    // The prefix from the environment when no --prefix is given.
    auto env = environment();
    env["HARNOLT_PREFIX"] = folder.path() + "/from-env";
    host::posix::createPrefix(folder.path() + "/from-env");
    // runTool is called directly, because tool would add --prefix and hide the variable.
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
    Ran ran = runTool({"install", "--browser", "/bin/sh"}, env, folder.path(), usrBin + "/harnolt-prefix");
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
    env["HARNOLT_RECORD_READY"] = "harnolt: ready (process 1): hot key Ctrl+F12: X grab; tray icon: XEmbed";
    desktopBrowser("/usr/bin/browser %u");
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
    EXPECT_EQ(start.out, "Harnolt runs (process 1): hot key Ctrl+F12: X grab; tray icon: XEmbed\n");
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
    // The strings are held in variables of their own because posix_spawn takes pointers to
    // characters that are not const.
    std::string argument = "--pause", record = "HARNOLT_RECORD_DIR=" + records;
    std::string path = program;
    char* argp[] = {path.data(), argument.data(), nullptr};
    // The record folder is the only variable the program gets. The caller has to end the process
    // and wait for it; a result of -1 means that it did not start.
    char* envp[] = {record.data(), nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, argp[0], nullptr, nullptr, argp, envp);
    return pid;
}

TEST_F(PrefixTool, UninstallEndsTheLauncherAndRemovesWhatWasAddedForThisPrefixOnly) {
    ASSERT_EQ(tool({"install", "--from", built, "--browser", "/bin/sh"}).status, 0);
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

// The launcher ends on uninstall's SIGTERM and its number goes at once to an unrelated process:
// that one is never signalled (a wait that polled the number would take it for the launcher and
// kill it). In a process namespace of its own, where the probe hands the number over.
TEST_F(PrefixTool, UninstallNeverSignalsAProcessThatGotTheLaunchersNumber) {
    if (runTool({"--user", "--map-root-user", "--pid", "--fork", "--mount-proc", "true"}, {}, folder.path(),
                "/usr/bin/unshare").status != 0)
        GTEST_SKIP() << "no process namespace of a user's own here (unshare --user --pid fails)";
    ASSERT_EQ(tool({"install", "--from", built, "--browser", "/bin/sh", "--no-autostart"}).status, 0);
    Ran ran = runTool({"--user", "--map-root-user", "--pid", "--fork", "--mount-proc", PID_REUSE_PROBE,
                       prefix + "/drive_c/windows/harnolt.exe", "/bin/sleep", HARNOLT_PREFIX_TOOL, "--prefix", prefix,
                       "uninstall"},
                      environment(), folder.path(), "/usr/bin/unshare");
    if (ran.status == 2) GTEST_SKIP() << "no number could be handed over: " << ran.err;
    EXPECT_NE(ran.out.find("reused "), std::string::npos) << ran.out << ran.err;
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("bystander alive"), std::string::npos) << ran.out;
}

// Where install makes no prefix: a purge there would reach the user's own files.
TEST_F(PrefixTool, InstallRefusesTheHomeItsParentsAndAFolderOfOtherFiles) {
    const std::string home = folder.path() + "/home/me";
    writeFile(home + "/notes.txt", "mine");
    writeFile(folder.path() + "/photos/cat.jpg", "cat");
    std::filesystem::create_directories(folder.path() + "/look-alike/drive_c");
    writeFile(folder.path() + "/look-alike/system.reg", "");
    writeFile(folder.path() + "/look-alike/src/main.c", "int main;");
    std::filesystem::create_symlink(home, folder.path() + "/link-to-home");
    std::filesystem::create_directories(folder.path() + "/empty");
    const struct {
        std::string prefix;
        std::vector<std::string> flags;
        std::string refusal;  // "" for an install that goes ahead
    } cases[] = {
        {home, {}, "it is your home folder"},
        {home + "/", {}, "it is your home folder"},
        {folder.path() + "/link-to-home", {}, "it is your home folder"},
        {folder.path() + "/home", {}, "your home folder " + home + " is in it"},
        {folder.path() + "/home", {"--force-folder"}, "your home folder"},
        {folder.path() + "/photos", {}, "it holds what is not a prefix's ('cat.jpg')"},
        {folder.path() + "/look-alike", {}, "it holds what is not a prefix's ('src/')"},
        {folder.path() + "/empty", {}, ""},
        {folder.path() + "/new/prefix", {}, ""},
        {folder.path() + "/photos", {"--force-folder"}, ""},
        {folder.path() + "/photos", {}, ""},  // a prefix now, with the photos beside it
    };
    auto env = environment();
    env["HOME"] = home;
    for (const auto& c : cases) {
        const auto before = snapshot(folder.path());
        std::vector<std::string> args{"--prefix", c.prefix, "install", "--from", built, "--browser", "/bin/sh", "--no-autostart"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        Ran ran = runTool(args, env, folder.path());
        if (c.refusal.empty()) {
            EXPECT_EQ(ran.status, 0) << c.prefix << ": " << ran.err;
            EXPECT_TRUE(host::posix::prefixExists(c.prefix)) << c.prefix;
            continue;
        }
        EXPECT_EQ(ran.status, 1) << c.prefix;
        EXPECT_NE(ran.err.find(c.refusal), std::string::npos) << c.prefix << ": " << ran.err;
        auto after = snapshot(folder.path());
        after.erase(folder.path() + "/out");
        after.erase(folder.path() + "/err");
        auto unchanged = before;
        unchanged.erase(folder.path() + "/out");
        unchanged.erase(folder.path() + "/err");
        EXPECT_EQ(after, unchanged) << c.prefix;
    }
}

// The root, checked without a tool that would write there were the check wrong.
TEST(PrefixFolder, TheRootIsNoPrefix) {
    EXPECT_EQ(forbiddenPrefixFolder("/"), "it is the root folder");
    EXPECT_EQ(forbiddenPrefixFolder("/tmp/.."), "it is the root folder");
    EXPECT_EQ(forbiddenPrefixFolder("//"), "it is the root folder");
    EXPECT_TRUE(unsuitablePrefixFolder("/", true));
}

// A purge removes the names a prefix holds and nothing else; links are removed, never followed.
TEST_F(PrefixTool, PurgeRemovesOnlyWhatThePrefixHolds) {
    const std::string outside = folder.path() + "/outside";
    writeFile(outside + "/precious", "mine");
    const struct {
        std::string name;
        std::function<void(const std::string&)> arrange;
        std::vector<std::string> staying;  // empty: the folder goes
        std::string said;
    } cases[] = {
        {"plain", [](const std::string&) {}, {}, "Removed the prefix '"},
        {"photos",
         [](const std::string& p) {
             writeFile(p + "/photos/cat.jpg", "cat");
             writeFile(p + "/harnolt.log", "log");
             writeFile(p + "/harnolt.log.1", "older log");
             writeFile(p + "/system.reg.tmp-Ab12Cd", "");
             writeFile(p + "/settings.new-4242", "");
             writeFile(p + "/user.reg.tmp-short", "");
             writeFile(p + "/notes.txt", "mine");
         },
         {"notes.txt", "photos", "user.reg.tmp-short"},
         "what is not the prefix's stays there: 'notes.txt', 'photos/', 'user.reg.tmp-short'"},
        {"links",
         [&](const std::string& p) {
             std::filesystem::create_symlink(outside, p + "/drive_c/windows/outside");
             std::filesystem::create_symlink(outside, p + "/shortcut");
             std::filesystem::remove(p + "/user.reg");
             std::filesystem::create_symlink(outside + "/precious", p + "/user.reg");
         },
         {"shortcut"}, "'shortcut'"},
    };
    auto env = environment();
    env["HOME"] = folder.path() + "/home";
    for (const auto& c : cases) {
        prefix = folder.path() + "/" + c.name;
        ASSERT_EQ(tool({"install", "--from", built, "--browser", "/bin/sh", "--no-autostart"}).status, 0) << c.name;
        c.arrange(prefix);
        Ran ran = runTool({"--prefix", prefix, "uninstall", "--purge"}, env, folder.path());
        EXPECT_EQ(ran.status, 0) << c.name << ": " << ran.err;
        EXPECT_NE(ran.out.find(c.said), std::string::npos) << c.name << ": " << ran.out;
        std::vector<std::string> left;
        std::error_code gone;
        for (const auto& e : std::filesystem::directory_iterator(prefix, gone)) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.staying) << c.name;
        EXPECT_EQ(std::filesystem::exists(prefix), !c.staying.empty()) << c.name;
        EXPECT_EQ(readFile(outside + "/precious"), "mine") << c.name;
    }
    EXPECT_EQ(readFile(folder.path() + "/photos/photos/cat.jpg"), "cat");

    // A prefix named by a link: its files go, the link and the folder it points to stay.
    std::filesystem::create_directories(folder.path() + "/real");
    std::filesystem::create_symlink(folder.path() + "/real", folder.path() + "/link");
    prefix = folder.path() + "/link";
    ASSERT_EQ(tool({"install", "--from", built, "--browser", "/bin/sh", "--no-autostart"}).status, 0);
    Ran viaLink = runTool({"--prefix", prefix, "uninstall", "--purge"}, env, folder.path());
    EXPECT_EQ(viaLink.status, 0) << viaLink.err;
    EXPECT_NE(viaLink.out.find("it is a link, which stays"), std::string::npos) << viaLink.out;
    EXPECT_TRUE(std::filesystem::is_symlink(prefix));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() + "/real"));

    // What is not a prefix is not purged at all: the look-alike, the home with a prefix's names.
    const std::string lookAlike = folder.path() + "/look-alike", home = folder.path() + "/home";
    for (const std::string& p : {lookAlike, home}) {
        std::filesystem::create_directories(p + "/drive_c");
        writeFile(p + "/src/main.c", "int main;");
    }
    writeFile(lookAlike + "/system.reg", "");
    writeFile(home + "/system.reg", "REGEDIT4\n");
    for (const auto& [p, refusal] : {std::pair{lookAlike, std::string("is not a prefix")},
                                     std::pair{home, std::string("it is your home folder")}}) {
        const auto before = snapshot(p);
        Ran ran = runTool({"--prefix", p, "uninstall", "--purge"}, env, folder.path());
        EXPECT_EQ(ran.status, 1) << p;
        EXPECT_NE(ran.err.find(refusal), std::string::npos) << ran.err;
        EXPECT_EQ(snapshot(p), before) << p;
    }
}

// The menu entry "Uninstall Harnolt": the uninstaller, then, once it ended with the launcher
// gone from the prefix, what install added to the desktop; not when the launcher stays.
TEST_F(PrefixTool, UninstallerRemovesWhatInstallAddedToTheDesktopOnceThePrefixLacksTheLauncher) {
    writeFile(built + "/harnuninst", "#!/bin/sh\n[ \"$1\" = /keep ] || /bin/rm \"$HARNOLT_PREFIX/drive_c/windows/harnolt.exe\"\n", 0755);
    ASSERT_EQ(tool({"install", "--from", built, "--browser", "/bin/sh"}).status, 0);
    const std::string autostart = config + "/autostart/harnolt.desktop";
    ASSERT_TRUE(std::filesystem::exists(autostart));
    ASSERT_EQ(reg({"add", std::string("HKLM\\") + kUninstall, "/v", "UninstallString", "/d", "C:\\Windows\\harnuninst.exe /keep", "/f"}).status, 0);
    Ran kept = tool({"uninstaller"});  // cancelled, or the removal failed
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_TRUE(std::filesystem::exists(autostart));

    ASSERT_EQ(reg({"add", std::string("HKLM\\") + kUninstall, "/v", "UninstallString", "/d", "C:\\Windows\\harnuninst.exe", "/f"}).status, 0);
    Ran ran = tool({"uninstaller"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_FALSE(std::filesystem::exists(prefix + "/drive_c/windows/harnolt.exe"));
    EXPECT_FALSE(std::filesystem::exists(autostart));
    EXPECT_NE(ran.out.find("Removed " + autostart), std::string::npos) << ran.out;
}

// Whichever way the launcher starts (the menu entry runs start, the log-on entry logon), its
// output goes to the prefix's log, appended, and a full log is moved to harnolt.log.1 first.
TEST_F(PrefixTool, EveryStartRouteWritesToThePrefixsLogWhichStaysBounded) {
    ASSERT_EQ(tool({"install", "--from", built, "--browser", "/bin/sh"}).status, 0);
    const std::string log = prefix + "/harnolt.log";
    const std::string full(host::posix::kProgramLogLimit, 'x');
    writeFile(log, full);
    auto env = environment();
    env["HARNOLT_PREFIX"] = prefix;
    env["HARNOLT_RECORD_READY"] = "harnolt: ready (process 1): hot key Ctrl+F12: X grab; tray icon: XEmbed";
    copyExecutable(HARNOLT_PREFIX_TOOL, built + "/harnolt-prefix");  // beside the programs: start installs nothing
    EXPECT_EQ(runTool({"start"}, env, folder.path(), built + "/harnolt-prefix").status, 0);
    ASSERT_EQ(startsRecorded(1).size(), 1u);
    EXPECT_EQ(tool({"logon"}).status, 0);
    ASSERT_EQ(startsRecorded(2).size(), 2u);
    for (const auto& e : std::filesystem::directory_iterator(records)) {
        const std::string record = readFile(e.path().string());
        EXPECT_NE(record.find("stdout=" + log + "\n"), std::string::npos) << record;
        EXPECT_NE(record.find("stderr=" + log + "\n"), std::string::npos) << record;
    }
    EXPECT_EQ(readFile(log + ".1"), full);
    EXPECT_LT(std::filesystem::file_size(log), host::posix::kProgramLogLimit);
    struct stat st {};
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// start listens to the launcher until it says it is ready or ends: each answer (here the
// stand-in's, as it is told to say it) and a prefix the launcher cannot run in.
TEST_F(PrefixTool, StartSaysWhetherTheLauncherBecameReadyAndWhyNot) {
    copyExecutable(HARNOLT_PREFIX_TOOL, built + "/harnolt-prefix");
    ASSERT_EQ(tool({"install", "--from", built, "--browser", "/bin/sh"}).status, 0);
    struct Case {
        const char* said;  // nullptr: says nothing and ends
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"harnolt: ready (process 7): hot key Ctrl+F12: X grab; tray icon: XEmbed", 0,
         "Harnolt runs (process 7): hot key Ctrl+F12: X grab; tray icon: XEmbed\n", ""},
        {"harnolt: ready (process 7): hot key Ctrl+F12: refused: held by another program; tray icon: XEmbed", 0,
         "Harnolt runs (process 7)", "Ctrl+F12 does nothing while this launcher runs (Ctrl+F12: refused: held by another program); close the program"},
        {"harnolt: ready (process 7): hot key none; tray icon: none", 1, "Harnolt runs (process 7)",
         "the launcher took no hot key and shows no icon: it may be showing a message"},
        {"harnolt: ended (status 0): it found the window \"Harnolt\" (Tform1) of another program", 1, "",
         "Harnolt did not start: another launcher already runs on display :4 (one runs per display); close it"},
        {"harnolt: ended (status 1): cannot open display ':4'", 1, "",
         "Harnolt did not start: cannot open display ':4'; start it in a desktop session"},
        {"harnolt: ended (status 3): the sky fell", 1, "", "Harnolt ended at once (status 3): the sky fell"},
        {nullptr, 1, "", "Harnolt ended before it was ready; its log says nothing"},
    };
    for (const Case& c : cases) {
        auto env = environment();
        env["HARNOLT_PREFIX"] = prefix;
        env["DISPLAY"] = ":4";
        env["HARNOLT_RECORD_READY"] = c.said ? c.said : "";
        Ran ran = runTool({"start"}, env, folder.path(), built + "/harnolt-prefix");
        const std::string what = c.said ? c.said : "(nothing)";
        EXPECT_EQ(ran.status, c.status) << what << '\n' << ran.err;
        if (*c.out) EXPECT_EQ(ran.out.rfind(c.out, 0), 0u) << what << '\n' << ran.out;
        else EXPECT_EQ(ran.out, "") << what;
        if (*c.err) EXPECT_NE(ran.err.find(std::string("harnolt-prefix: ") + c.err), std::string::npos) << what << '\n' << ran.err;
        else EXPECT_EQ(ran.err, "") << what;
    }
    ASSERT_EQ(reg({"delete", std::string("HKLM\\") + kHttpCommand, "/f"}).status, 0);
    Ran broken = tool({"start"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("Harnolt cannot run in " + prefix + ": no browser is set"), std::string::npos) << broken.err;
}

// The real launcher where there is no display: start says so.
TEST_F(PrefixTool, StartWithoutADisplaySaysSo) {
    copyExecutable(HARNOLT_LAUNCHER, built + "/harnolt");
    copyExecutable(HARNOLT_PREFIX_TOOL, built + "/harnolt-prefix");
    auto env = environment();
    env["HARNOLT_PREFIX"] = prefix;
    env["DISPLAY"] = "";
    env["WAYLAND_DISPLAY"] = "";
    ASSERT_EQ(runTool({"install", "--browser", "/bin/sh"}, env, folder.path(), built + "/harnolt-prefix").status, 0);
    Ran ran = runTool({"start"}, env, folder.path(), built + "/harnolt-prefix");
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("harnolt-prefix: Harnolt did not start: cannot open display: DISPLAY is not set; start it in "
                           "a desktop session"),
              std::string::npos)
        << ran.err;
    EXPECT_NE(readFile(prefix + "/harnolt.log").find("harnolt: cannot open display"), std::string::npos);
}

// status in each state: no prefix, installed and not running, running as it said when ready
// (the key held, or refused), and started some other way (its log says nothing of it).
TEST_F(PrefixTool, StatusSaysWhatRunsAndHowWithExitStatusThreeWhenNothingDoes) {
    Ran none = tool({"status"});
    EXPECT_EQ(none.status, 3);
    EXPECT_NE(none.out.find("there is none"), std::string::npos) << none.out;

    ASSERT_EQ(tool({"install", "--from", built, "--browser", "/bin/sh"}).status, 0);
    writeFile(prefix + "/harnolt.log", "harnolt: first\nharnolt: second\n");
    Ran stopped = tool({"status"});
    EXPECT_EQ(stopped.status, 3);
    EXPECT_NE(stopped.out.find("Launcher:     not running ('harnolt-prefix --prefix " + prefix + " start' starts it)\n"),
              std::string::npos) << stopped.out;
    EXPECT_NE(stopped.out.find("Browser:      \"Z:\\bin\\sh\" \"%1\"\n              starts /bin/sh\n"), std::string::npos)
        << stopped.out;
    EXPECT_NE(stopped.out.find("Log-on entry: " + config + "/autostart/harnolt.desktop\n"), std::string::npos) << stopped.out;
    EXPECT_NE(stopped.out.find("Log:          " + prefix + "/harnolt.log\n    harnolt: first\n    harnolt: second\n"),
              std::string::npos) << stopped.out;

    const pid_t launcher = spawnPaused(prefix + "/drive_c/windows/harnolt.exe", records);
    ASSERT_GT(launcher, 0);
    ASSERT_EQ(startsRecorded(1).size(), 1u);
    Ran unknown = tool({"status"});
    EXPECT_EQ(unknown.status, 0);
    EXPECT_NE(unknown.out.find("Launcher:     running (process " + std::to_string(launcher) + ")\nHot key:      unknown"),
              std::string::npos) << unknown.out;
    struct Case {
        std::string said, hotKey, tray;
    };
    const Case cases[] = {
        {"hot key Ctrl+F12: X grab; tray icon: XEmbed", "Ctrl+F12: X grab (held by the launcher)", "XEmbed"},
        {"hot key Ctrl+F12: the desktop's portal; tray icon: StatusNotifierItem",
         "Ctrl+F12: the desktop's portal (held by the launcher)", "StatusNotifierItem"},
        {"hot key Ctrl+F12: refused: held by another program; tray icon: none",
         "Ctrl+F12: refused: held by another program (not held: Ctrl+F12 does nothing)", "none"},
        {"hot key none; tray icon: XEmbed", "none (not held: Ctrl+F12 does nothing)", "XEmbed"},
    };
    for (const Case& c : cases) {
        std::ofstream(prefix + "/harnolt.log", std::ios::app)
            << "harnolt: ready (process " << launcher << "): " << c.said << '\n'
            << "harnolt: ready (process 1): hot key Ctrl+F12: X grab; tray icon: XEmbed\n";  // another launcher's
        Ran running = tool({"status"});
        EXPECT_EQ(running.status, 0) << c.said;
        EXPECT_NE(running.out.find("Hot key:      " + c.hotKey + "\nTray icon:    " + c.tray + "\n"), std::string::npos)
            << running.out;
    }
    kill(launcher, SIGKILL);
    int status = 0;
    waitpid(launcher, &status, 0);
    EXPECT_EQ(tool({"status"}).status, 3);
}

// The usual mistakes: each says what happened and what to do, with the status it deserves.
TEST_F(PrefixTool, EachUsualMistakeSaysWhatHappenedAndWhatToDo) {
    const std::string other = folder.path() + "/not-a-prefix";
    struct Case {
        std::vector<std::string> args;  // after --prefix PREFIX
        std::function<void()> before;
        int status;
        std::string said;  // in what the tool printed (standard error, else output)
    };
    const Case cases[] = {
        {{"install", "--prefix", "elsewhere"}, [] {}, 2,
         "harnolt-prefix: --prefix goes before the command: harnolt-prefix --prefix DIR install\n"},
        {{"start", "--prefix=elsewhere"}, [] {}, 2, "--prefix goes before the command: harnolt-prefix --prefix DIR start"},
        {{"path", "D:\\x"}, [&] { host::posix::createPrefix(prefix); }, 1,
         "harnolt-prefix: path: D:\\x is not an absolute path on drive C: or Z: (the prefix's drive_c and the host's /), "
         "such as C:\\Windows\\harnolt.exe\n"},
        {{"install", "--from", built, "--browser", "/nonexistent/browser"}, [] {}, 1,
         "harnolt-prefix: install: there is no program at /nonexistent/browser (No such file or directory); --browser "
         "names the browser's program, such as /usr/bin/firefox. Nothing was changed.\n"},
        {{"install", "--from", built, "--browser", "firefox"}, [] {}, 1,
         "there is no program firefox in this folder (a name alone is not looked for in PATH: give its whole path, as "
         "'command -v firefox' prints it)"},
        {{"install", "--from", built, "--browser", "/"}, [] {}, 1, "install: / is a folder, not a program"},
        {{"reg", "export", "HKCU\\Software", folder.path() + "/backup.reg"}, [&] { host::posix::createPrefix(prefix); }, 0,
         ""},
        {{"status"}, [] {}, 3, "(there is none: 'harnolt-prefix --prefix " + prefix + " install' makes one)"},
        {{"reg", "import", folder.path() + "/nosuch.reg"}, [&] { host::posix::createPrefix(prefix); }, 1,
         "harnolt-prefix: cannot read " + folder.path() + "/nosuch.reg (No such file or directory)\n"},
        {{"reg", "add", "HKCU\\Software\\X", "/v", "N", "/t", "REG_STRING", "/d", "x"},
         [&] { host::posix::createPrefix(prefix); }, 2,
         "unknown type REG_STRING (the types are REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, "
         "REG_BINARY, REG_NONE)"},
        {{"uninstall", "--purge"}, [&] { std::filesystem::remove_all(prefix); }, 0,
         "There is no prefix in " + prefix + " (removed already?): nothing to purge\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(prefix);
        c.before();
        Ran ran = tool(c.args);
        EXPECT_EQ(ran.status, c.status) << c.args[0] << ' ' << c.args.back() << '\n' << ran.err;
        const std::string& said = ran.err.empty() ? ran.out : ran.err;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.args[0] << ' ' << c.args.back() << '\n' << said;
        EXPECT_EQ(said.find("::"), std::string::npos) << said;
    }
    EXPECT_FALSE(std::filesystem::exists(prefix + "/system.reg")) << "a refused install changed nothing";

    // A folder that is no prefix is never purged, and says so.
    writeFile(other + "/keep", "mine");
    Ran refused = runTool({"--prefix", other, "uninstall", "--purge"}, environment(), folder.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("harnolt-prefix: " + other + " is not a prefix (it holds no drive_c); it was not removed. "
                               "'harnolt-prefix --prefix DIR uninstall --purge' names the prefix to remove\n"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(readFile(other + "/keep"), "mine");
}

// A GNOME desktop as its gsettings sees it, kept in the test's folder: the keyfile backend under
// XDG_CONFIG_HOME, the schemas the system has installed (gnome-settings-daemon-common's
// media-keys among them), and gsettings as the only program on the PATH.
class DesktopKeyBinding : public PrefixTool {
protected:
    static constexpr const char* kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
    // The schema is relocatable, so gsettings takes it as SCHEMA:PATH. The colon is part of the
    // constant, and an entry's path is appended to it.
    static constexpr const char* kEntry = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:";
    static constexpr const char* kCustom0 = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/";

    void SetUp() override {
        // The base has to come first, because it creates the folder that the link goes into.
        PrefixTool::SetUp();
        std::filesystem::create_symlink("/usr/bin/gsettings", bin + "/gsettings");
    }
    // The environment of a GNOME session, by default on Wayland; for Xorg the empty
    // WAYLAND_DISPLAY removes the variable. The keyfile backend stores the settings below
    // XDG_CONFIG_HOME and so keeps the real desktop's out of it. busAddress is empty unless a test
    // sets it, which removes the session bus.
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
        // Called by its full path, so the settings can be read even while a test has taken
        // gsettings off the tool's PATH.
        Ran ran = runTool(args, gnome(), folder.path(), "/usr/bin/gsettings");
        EXPECT_EQ(ran.status, 0) << ran.err;
        while (!ran.out.empty() && ran.out.back() == '\n') ran.out.pop_back();
        return ran.out;
    }
    // A list that cannot be read becomes a single "?", which no expected list equals, so a broken
    // setting does not pass for an empty one.
    std::vector<std::string> listed() {
        return parseStringArray(gsettings({"get", kMediaKeys, "custom-keybindings"})).value_or(std::vector<std::string>{"?"});
    }
    std::string entry(const std::string& path, const std::string& key) { return gsettings({"get", kEntry + path, key}); }
    // The user's own shortcuts, there before Harnolt.
    void usersOwnShortcuts() {
        gsettings({"set", kEntry + std::string(kCustom0), "name", "'Mine'"});
        gsettings({"set", kEntry + std::string(kCustom0), "binding", "'<Super>t'"});
        // The second path holds an apostrophe and is therefore in double quotes, a form the tool
        // has to read and write back without loss.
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
    // The tool learns its own path from the kernel, which has links resolved, so the expected
    // command needs the canonical path as well.
    const std::string command = host::portal::hotKeyBindCommand(std::filesystem::canonical(HARNOLT_PREFIX_TOOL), prefix);
    EXPECT_NE(ran.out.find("Desktop key binding: Ctrl+F12 runs " + command), std::string::npos) << ran.out;
    std::vector<std::string> expected = before;
    // The new entry goes to the end of the list, behind the user's own.
    expected.push_back(ours);
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(entry(ours, "binding"), "'<Control>F12'");
    EXPECT_EQ(entry(ours, "command"), "'" + command + "'");
    EXPECT_EQ(entry(ours, "name"), "'Harnolt (" + prefix + ")'");

    // The path is derived from the prefix alone, so a second install meets its own entry again and
    // brings it up to date.
    ASSERT_EQ(toolOn(prefix, {"install", "--from", built, "--no-autostart"}, gnome()).status, 0);
    EXPECT_EQ(listed(), expected) << "a second install adds no second binding";
    ASSERT_EQ(toolOn(second, {"install", "--from", built, "--no-autostart"}, gnome()).status, 0);
    expected.push_back(desktopKeyBindingPath(second));
    EXPECT_NE(desktopKeyBindingPath(second), ours);
    EXPECT_EQ(listed(), expected) << "each prefix has its own";

    ran = toolOn(prefix, {"uninstall"}, gnome());
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("Removed the desktop's key binding " + ours), std::string::npos) << ran.out;
    // The entries left keep their order, and that of the other prefix stays.
    EXPECT_EQ(listed(), (std::vector<std::string>{kCustom0, "/org/it's/", desktopKeyBindingPath(second)}));
    // A key that was reset gives the schema's default, an empty string. Removing the path from the
    // list alone would leave the old command stored.
    EXPECT_EQ(entry(ours, "command"), "''") << "its keys are gone too";
    EXPECT_EQ(entry(kCustom0, "name"), "'Mine'");
    EXPECT_EQ(entry(kCustom0, "binding"), "'<Super>t'");
    // With no binding left, uninstall succeeds and does not mention one.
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
    // hint tells whether the user should be given a command to bind by hand. That is so only in a
    // Wayland session without a portal; in the first two cases the launcher gets its key by
    // itself.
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
            // The portal is found only with both its bus address and the matching desktop name.
            env["DBUS_SESSION_BUS_ADDRESS"] = withPortal.address();
            env["XDG_CURRENT_DESKTOP"] = StandInPortal::kDesktop;
        }
        env["GSETTINGS_SCHEMA_DIR"] = c.schemaDir;
        // The link is taken away for this one run and put back right after, so the next case finds
        // the usual setup.
        if (!c.gsettings) std::filesystem::remove(bin + "/gsettings");
        const Ran ran = toolOn(prefix, {"install", "--from", built, "--no-autostart"}, env);
        if (!c.gsettings) std::filesystem::create_symlink("/usr/bin/gsettings", bin + "/gsettings");
        EXPECT_EQ(ran.status, 0) << ran.err;
        // A desktop that lacks the schema or the tool is a normal condition, so it may not be
        // reported as an error.
        EXPECT_EQ(ran.err.find("key binding"), std::string::npos) << ran.err << "none of these is a fault";
        EXPECT_EQ(listed(), before);
        EXPECT_EQ(ran.out.find("Desktop key binding"), std::string::npos) << ran.out;
        // Compares whether the hint was printed with whether it was expected, so a missing hint
        // and an unwanted one both fail.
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
    // This bus has neither a portal nor a launcher. install therefore adds the binding, and a
    // press finds the bus but nobody to take it.
    host::dbus::testing::SessionBus bus;
    busAddress = bus.address();
    ASSERT_EQ(toolOn(prefix, {"install", "--from", built, "--no-autostart"}, gnome()).status, 0);
    const std::string ours = desktopKeyBindingPath(prefix);
    ASSERT_EQ(listed(), std::vector<std::string>{ours});

    Ran ran = toolOn(prefix, {"hotkey"}, gnome());
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "harnolt-prefix: the launcher of " + prefix + " is not running ('harnolt-prefix --prefix " + prefix +
                           " start' starts it)\n");
    // A launcher that is only not running may be started again, so its binding stays.
    EXPECT_EQ(listed(), std::vector<std::string>{ours});

    std::filesystem::remove(prefix + "/drive_c/windows/harnolt.exe");  // what harnuninst does
    // With harnolt.exe gone the same command also removes the binding. The press still counts as
    // failed, so the status is 1 although the removal worked.
    ran = toolOn(prefix, {"hotkey"}, gnome());
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "harnolt-prefix: Harnolt is not installed in " + prefix + " any more\n");
    EXPECT_NE(ran.out.find("Removed the desktop's key binding " + ours), std::string::npos) << ran.out;
    EXPECT_TRUE(listed().empty());

    auto noBus = gnome();
    // The empty value takes the bus address out of the environment, so the failure comes before
    // any launcher could be asked.
    noBus["DBUS_SESSION_BUS_ADDRESS"] = "";
    ran = toolOn(prefix, {"hotkey"}, noBus);
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("cannot reach the launcher of " + prefix + ": no session bus"), std::string::npos) << ran.err;
    // A usage error, although the binding and the launcher are gone: the arguments are checked
    // first.
    EXPECT_EQ(toolOn(prefix, {"hotkey", "now"}, gnome()).status, 2);
}

TEST(GSettingsText, StringArraysReadAndWrittenAsGSettingsDoes) {
    // An empty result means that the text is refused. That covers a list that is not closed, a
    // comma without an item after it, text behind the list, and an escape other than of a quote or
    // a backslash.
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
            // The text may differ from the original, for example in its kind of quotes, so the
            // items are compared after a second reading.
            EXPECT_EQ(parseStringArray(stringArrayText(*c.items)), c.items) << c.text;
        }
    }
    // Items are written in single quotes with an apostrophe escaped, even though gsettings itself
    // would change to double quotes there.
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
        {"[Desktop Entry]\nExec=\"/opt/100%%/browser\" %u\n", "/opt/100%/browser"},
        {"[Desktop Entry]\nExec=/opt/100%%/b\n", "/opt/100%/b"},
        {"[Desktop Entry]\nExec='/opt/single q/b' %U\n", "/opt/single q/b"},
        {"[Desktop Entry]\nExec=/opt/x\\\\ y %U\n", "/opt/x y"},
        {"[Desktop Entry]\nExec=%u /opt/after-code\n", "/opt/after-code"},
        {"[Desktop Entry]\nExec=\"/opt/b\" %z\n", std::nullopt},  // no desktop knows %z
        {"[Desktop Entry]\nExec=\"/opt/b\" 100%\n", std::nullopt},
        {"[Desktop Entry]\nExec=  /opt/b\n", "/opt/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopEntryProgram(c.file), c.program) << c.file;
}

// An Exec value as written, and the arguments it runs.
TEST(DesktopEntry, ExecValuesGiveTheirArguments) {
    using Arguments = std::vector<std::string>;
    const struct {
        const char* value;
        std::optional<Arguments> arguments;
    } cases[] = {
        {"a  b\tc", Arguments{"a", "b", "c"}},
        {"\"a b\" %U \"c%%d\" '%%' %i%c", Arguments{"a b", "c%d", "%"}},
        {"\"q\\\\\"\\\\`\\\\$\\\\\\\\\"", Arguments{"q\"`$\\"}},
        {"\"keep\\\\x\"", Arguments{"keep\\x"}},  // only those four are escapes in quotes
        {"a\\sb", Arguments{"a", "b"}},            // \s is a blank, one that separates
        {"\"a\\sb\"", Arguments{"a b"}},
        {"\"\" x", Arguments{"", "x"}},
        {"", Arguments{}},
        {"\"open", std::nullopt},
        {"'open", std::nullopt},
        {"trailing\\\\", std::nullopt},
        {"%", std::nullopt},
        {"%x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(execArguments(c.value), c.arguments) << c.value;
    // What the writer quotes is read back as it was, through both layers of escapes.
    for (const std::string argument : {"/opt/a b", "q\"`$\\ 100% %u", " lead", "x\\n"})
        EXPECT_EQ(execArguments(desktopQuoted(argument) + " %u"), Arguments{argument}) << argument;
}

}  // namespace
}  // namespace prefix_tool
