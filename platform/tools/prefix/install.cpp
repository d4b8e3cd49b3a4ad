// install and logon: what sets a prefix up and what starts its programs when the user logs on.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "browser_discovery.h"
#include "desktop_entry.h"
#include "desktop_key_binding.h"
#include "host/dbus/bus.h"
#include "host/portal/global_shortcuts.h"
#include "host/portal/hot_key_service_name.h"
#include "host/portal/session_type.h"
#include "host/posix/file_lock.h"
#include "host/posix/host_path.h"
#include "host/posix/logon_programs.h"
#include "host/posix/posix_machine.h"
#include "host/posix/prefix.h"
#include "host/posix/temporary_file.h"
#include "host/windows_path.h"
#include "prefix_contents.h"
#include "prefix_tool.h"

namespace prefix_tool {
namespace {

using host::Hive;
using host::RegistryStatus;
using host::RegistryTree;

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harnolt";
using host::posix::kRunKey;

// Reads the whole file as bytes. A file that cannot be opened leaves the stream failed, so ok
// becomes false and the text is empty; an empty file gives the same text with ok true, which is
// why callers need both.
std::string readAll(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ok = bool(in);
    return text.str();
}

// Written to a temporary beside it and renamed into place, so a running program's file is
// replaced, not overwritten; a file that is already the same is left alone.
void placeFile(const std::string& path, const std::string& content, mode_t mode) {
    // The comparison runs before existing is looked at, so readAll has already set it. Without the
    // second test a missing file would pass for one that is the same as empty content, and would
    // never be created.
    bool existing = false;
    if (readAll(path, existing) == content && existing) {
        // The content may be right while the mode is not, for example a program that lost its
        // execute bits, so the mode is set here too.
        chmod(path.c_str(), mode);
        return;
    }
    std::string temp;
    // The temporary is made for the same path so that the rename below stays within one file
    // system, where it replaces the name in one step.
    int fd = host::posix::createTemporaryFor(path, temp);
    if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    // The mode is set and the data is flushed to the disk before the rename, so the final name
    // does not point at a file that is incomplete or not executable yet.
    bool ok = fchmod(fd, mode) == 0 && write(fd, content.data(), content.size()) == ssize_t(content.size()) &&
              fsync(fd) == 0;
    // close and unlink may change errno, so the reason is saved before either runs. When the
    // writing went well and only the rename failed, the reason is taken again from the rename.
    int error = errno;
    close(fd);
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        if (ok) error = errno;
        unlink(temp.c_str());
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
    }
}

// The source is read completely before the target is touched, so a missing source leaves an
// installed program as it was.
void copyProgram(const std::string& from, const std::string& to) {
    bool ok = false;
    std::string content = readAll(from, ok);
    if (!ok) throw std::runtime_error("cannot read " + from + " (--from names the folder of the built programs)");
    placeFile(to, content, 0755);
}

// Creates the folder and its missing parents from the top down. For "/a/b" the search starts
// behind the leading slash, makes "/a", finds no further slash and makes "/a/b" last. A folder
// that exists already counts as made, so a repeated install passes through.
void makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + part + ": " + std::strerror(errno));
        if (slash == std::string::npos) return;
    }
}

// TryExec: once the tool is gone (its package purged), the desktop skips the entry.
std::string writeAutostartEntry(const std::string& prefix) {
    const std::string tool = executablePath();
    if (auto problem = entryTextProblem(tool))
        throw std::runtime_error("cannot write the log-on entry: the path of harnolt-prefix, " + printablePath(tool) + ", " +
                                 *problem + " (--no-autostart leaves it out)");
    const std::string folder = autostartFolder();
    makeFolders(folder);
    const std::string path = folder + "/harnolt.desktop";
    placeFile(path,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Harnolt\n"
              "Comment=Starts the programs of the Harnolt prefix's Run keys at log-on\n"
              "TryExec=" + entryString(tool) + "\n"
              "Exec=" + desktopQuoted(tool) + " --prefix " + desktopQuoted(prefix) + " logon\n"
              "Terminal=false\n"
              "NoDisplay=true\n" +
                  prefixLine(prefix) + "\n",
              0644);
    return path;
}

// Puts the current folder before a relative path: "b/x" run in "/home/u" becomes "/home/u/b/x".
// Dots in the path are not resolved, and an empty path stays empty.
std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

// The http open command for a browser: a Windows path as given, a host path on its drive.
std::string browserCommand(const std::string& prefix, const std::string& browser) {
    std::string windows = host::parseWindowsPath(browser) ? browser : host::posix::windowsPathOf(prefix, absolute(browser));
    return "\"" + windows + "\" \"%1\"";
}

// Why the browser named cannot be started, if it cannot: a host path, or a Windows one on the
// prefix's drives.
std::optional<std::string> whyNoBrowserAt(const std::string& prefix, const std::string& browser) {
    const std::optional<std::string> host =
        host::parseWindowsPath(browser) ? host::posix::hostPathOf(prefix, browser) : std::optional(absolute(browser));
    if (!host) return "there is no drive for " + browser + " (C: is the prefix's drive_c, Z: the host's /)";
    struct stat st {};
    if (stat(host->c_str(), &st) != 0) {
        if (browser.find('/') == std::string::npos && !host::parseWindowsPath(browser))
            return "there is no program " + browser + " in this folder (a name alone is not looked for in PATH: give its "
                   "whole path, as 'command -v " + browser + "' prints it)";
        return "there is no program at " + *host + " (" + std::strerror(errno) + ")";
    }
    if (S_ISDIR(st.st_mode)) return *host + " is a folder, not a program";
    if (access(host->c_str(), X_OK) != 0) return *host + " is not executable";
    return std::nullopt;
}

// Gives the reason for a failed registry call as the end of a message. AccessDenied covers two
// cases: when the machine may not write the hive, the user can cure it and the text names the
// command; otherwise it says only that access is denied.
std::string registryError(host::posix::PosixMachine& machine, Hive hive, RegistryStatus status) {
    const std::string& file = machine.hivePath(hive);
    switch (status) {
        case RegistryStatus::Ok: return "";
        case RegistryStatus::AccessDenied:
            return machine.mayWriteRegistry(hive) ? "access is denied"
                                                  : "it is read-only; 'chmod u+w " + file + "' lets it change";
        case RegistryStatus::Damaged: return "the hive cannot be read (see above)";
        case RegistryStatus::StorageFailed: return "the change could not be stored";
    }
    // Reached only with a value outside the enumeration. The switch has no default, so a compiler
    // can point out a new status that lacks a text.
    return "";
}

// The numbers are Win32 error codes as startProcess reports them. A code without a text of its own
// is printed as a number, so no failure is left without a reason.
std::string win32Text(unsigned error) {
    switch (error) {
        case 2: return "the file was not found";
        case 3: return "the path was not found";
        case 5: return "access is denied";
        case 193: return "it is not a program this computer runs";
        default: return "Win32 error " + std::to_string(error);
    }
}

// Whether the session bus has a desktop portal that offers global shortcuts, as the launcher
// asks (a desktop that runs one gets the launcher's key from it, and a key binding of its own
// for the same key would compete with it).
bool portalOffersGlobalShortcuts() {
    // The object is opened only to learn whether that works and is dropped again at once, hence
    // the handler that does nothing. Without a session bus the answer is false.
    const std::unique_ptr<host::dbus::Bus> bus = host::dbus::Bus::session();
    return bus && host::portal::GlobalShortcuts::open(*bus, "harnolt-prefix", [](const host::HotKey&) {});
}

// A Wayland desktop without the portal lets no program take a key for the whole desktop:
// GNOME's gets a key binding of its own that hands the press to the launcher. Only in a Wayland
// session: in GNOME on Xorg the desktop's grab of the same key would take it from the launcher's.
void addKeyBinding(const std::string& prefix, std::ostream& out, std::ostream& err) {
    std::ostringstream added;
    const DesktopKeyBinding result = addDesktopKeyBinding(prefix, executablePath(), added, err);
    if (result == DesktopKeyBinding::NotGnome || result == DesktopKeyBinding::Failed)
        out << "If Ctrl+F12 does nothing while other programs have the focus, add a keyboard shortcut of the desktop "
               "that runs: "
            << host::portal::hotKeyBindCommand(executablePath(), prefix) << '\n';
    out << added.str();
}

struct InstallOptions {
    std::string from = executableFolder();
    std::optional<std::string> browser;
    bool autostart = true;
    bool forceFolder = false;
};

InstallOptions installOptions(const std::vector<std::string>& args) {
    InstallOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--from" || args[i] == "--browser") && i + 1 < args.size()) {
            (args[i] == "--from" ? options.from : options.browser.emplace()) = args[i + 1];
            ++i;
        } else if (args[i] == "--no-autostart") {
            options.autostart = false;
        } else if (args[i] == "--force-folder") {
            options.forceFolder = true;
        } else {
            throw UsageError("install: unknown argument " + args[i]);
        }
    }
    return options;
}

void refuseUnsuitablePrefix(const std::string& prefix, bool forceFolder) {
    // The prefix is named in the log-on and menu entries and in the desktop's key binding: a
    // path they cannot carry as it is would be read as another one, or another command.
    if (auto problem = entryTextProblem(prefix))
        throw std::runtime_error("refusing the prefix " + printablePath(prefix) + ": " + *problem +
                                 ", which the desktop's entries cannot name; choose a folder whose path has none");
    // A purge removes what is the prefix's: a folder that holds the user's files, or the home
    // itself, is no place for one.
    if (auto reason = unsuitablePrefixFolder(prefix, forceFolder))
        throw std::runtime_error("refusing the prefix " + printablePath(prefix) + ": " + *reason);
}

void placePrograms(const std::string& prefix, const std::string& from) {
    const std::string windows = host::posix::windowsDirectoryPath(prefix);
    // One install at a time places the programs, and removes what a killed one left.
    host::posix::FileLock lock(windows, host::posix::FileLock::Mode::Exclusive, host::posix::FileLock::Missing::Fail,
                               false);
    if (!lock.held()) throw std::runtime_error("cannot lock " + windows + ": " + std::strerror(lock.error()));
    for (const char* program : {"harnolt.exe", "harnuninst.exe"}) {
        host::posix::removeStaleTemporaries(windows + "/" + program);
        copyProgram(from + "/" + std::string(program, std::strlen(program) - 4), windows + "/" + program);
    }
}

// Registers the programs and, when asked or none is set, the browser; says which browser.
bool registerHarnolt(host::posix::PosixMachine& machine, const std::optional<std::string>& browser, std::ostream& out,
                     std::ostream& err) {
    const std::string& prefix = machine.prefix();
    // The browser is looked for only when it is needed, and outside the hive's lock.
    bool browserSet = false;
    std::optional<std::string> keptBrowser;
    RegistryStatus status = machine.readRegistry(Hive::LocalMachine, [&](const RegistryTree& tree) {
        const auto value = tree.value(kHttpCommandKey, "");
        browserSet = value.has_value();
        if (value) keptBrowser = host::regStringText(*value);
    });
    std::optional<std::string> command;
    if (browser) {
        command = browserCommand(prefix, *browser);
    } else if (status == RegistryStatus::Ok && !browserSet) {
        if (auto found = findDefaultBrowser()) command = browserCommand(prefix, *found);
        else err << "harnolt-prefix: no web browser found; install --browser PATH sets one\n";
    }
    status = machine.updateRegistry(Hive::LocalMachine, [&](RegistryTree& tree) {
        tree.createKey(kUninstallKey);
        tree.setValue(kUninstallKey, "DisplayName", host::regString("Harnolt"));
        tree.setValue(kUninstallKey, "UninstallString", host::regString("C:\\Windows\\harnuninst.exe"));
        tree.createKey(kRunKey);
        tree.setValue(kRunKey, "Harnolt", host::regString("C:\\Windows\\harnolt.exe"));
        if (command && (browser || !tree.value(kHttpCommandKey, ""))) {
            tree.createKey(kHttpCommandKey);
            tree.setValue(kHttpCommandKey, "", host::regString(*command));
        }
        return true;
    });
    if (status != RegistryStatus::Ok) {
        err << "harnolt-prefix: cannot register Harnolt in " << host::posix::systemHivePath(prefix) << ": "
            << registryError(machine, Hive::LocalMachine, status) << '\n';
        return false;
    }
    out << "Installed Harnolt in " << prefix << '\n';
    if (command) out << "Browser: " << *command << '\n';
    else if (keptBrowser) out << "Browser: " << *keptBrowser << " (already set; install --browser PATH changes it)\n";
    return true;
}

}  // namespace

int runInstall(host::posix::PosixMachine& machine, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    const InstallOptions options = installOptions(args);
    const std::string& prefix = machine.prefix();
    refuseUnsuitablePrefix(prefix, options.forceFolder);
    if (options.browser) {
        if (auto why = whyNoBrowserAt(prefix, *options.browser)) {
            err << "harnolt-prefix: install: " << *why << "; --browser names the browser's program, such as "
                << "/usr/bin/firefox. Nothing was changed.\n";
            return kFailure;
        }
    }
    host::posix::createPrefix(prefix);
    placePrograms(prefix, options.from);
    if (!registerHarnolt(machine, options.browser, out, err)) return kFailure;
    if (options.autostart) out << "Log-on entry: " << writeAutostartEntry(prefix) << '\n';
    if (host::portal::isWaylandSession() && !portalOffersGlobalShortcuts()) addKeyBinding(prefix, out, err);
    return kSuccess;
}

int runLogon(host::posix::PosixMachine& machine, std::ostream& err) {
    machine.logProgramOutput();
    const std::vector<host::posix::LogonFailure> failures = host::posix::startLogonPrograms(machine);
    for (const host::posix::LogonFailure& failure : failures) {
        if (failure.unreadable) {
            err << "harnolt-prefix: cannot read " << failure.key << ": "
                << registryError(machine, failure.hive, *failure.unreadable)
                << '\n';
        } else {
            err << "harnolt-prefix: " << failure.key << "\\" << failure.name << ": cannot start " << failure.commandLine
                << ": " << win32Text(failure.error) << '\n';
        }
    }
    return failures.empty() ? kSuccess : kFailure;
}

}  // namespace prefix_tool
