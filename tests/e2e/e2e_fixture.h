// What every end-to-end test stands on: a fresh prefix in a temporary folder with the programs
// installed by harnolt-prefix, an Xvfb with a tray, a probe client, and the programs run as
// processes of their own, stopped by pid. With HARNOLT_E2E_WINDOW_MANAGER naming a window manager
// (openbox), every scenario runs again under it: it manages the desktop before anything else starts. Waits end on an X event, a change in the prefix
// folder or a process ending, each bounded; a short turn rechecks what sends no event (/proc).
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/x11/testing/grab_watch.h"
#include "host/x11/testing/process.h"
#include "host/x11/testing/watcher.h"
#include "host/x11/testing/x_server.h"

namespace e2e {

using host::x11::testing::ChildProcess;
using host::x11::testing::GrabWatch;
using host::x11::testing::kWaitMillis;
using host::x11::testing::Probe;
using host::x11::testing::XServer;

// Programs of ours run with HARNOLT_PREFIX and DISPLAY set; output goes to a log in the prefix.
using host::x11::testing::Process;

struct Record {
    pid_t pid;
    std::vector<std::string> args;
};

// As root, whether the user nobody passes `test FLAG PATH` (-x: may enter the folder, or run the
// program).
bool nobodyMay(const std::string& flag, const std::string& path);
// A folder nobody may enter, for what a test runs as nobody: the temporary folder, else /tmp,
// /var/tmp or /dev/shm; "" when none is.
const std::string& folderNobodyReaches();

class E2eTest : public ::testing::Test {
protected:
    E2eTest();
    ~E2eTest() override;

    // harnolt-prefix with these arguments, to its end; its exit status.
    int prefixTool(const std::vector<std::string>& args);
    void install();
    // trayer, once it owns the tray selection.
    void startTray();
    // Our menu: a viewable override-redirect top-level window of the menu class (never managed).
    xcb_window_t shownPopup();
    xcb_window_t waitPopup();
    // Ends what is left of the programs run from the prefix (the log-on ones too), by pidfd.
    void stopPrefixPrograms();
    // The processes that run a program of the prefix's drive C.
    std::vector<pid_t> prefixPrograms() const;
    Process start(const std::string& program, const std::vector<std::string>& args = {});
    // As start, by a user without root's right to write any file: as root (CI), the test's folder
    // goes to the unprivileged user "nobody", who runs the program.
    Process startUnprivileged(const std::string& program);
    // Why startUnprivileged cannot run the program here (a folder above the test's is closed to
    // nobody); nothing when it can. A test skips with the reason rather than fail.
    std::optional<std::string> whyNobodyCannotRun(const std::string& program);
    // The program, or a copy of it that nobody can run (in a folder of mode 0755 the test
    // removes) when nobody cannot reach it where it is (a build tree in root's home folder);
    // nothing when no folder nobody can reach is found.
    std::optional<std::string> runnableByNobody(const std::string& program);
    std::string path(const std::string& relative) const { return prefix_ + "/" + relative; }
    bool exists(const std::string& relative) const;
    bool registryHas(const std::string& key, const std::string& value);

    // Checks the condition whenever the probe or the prefix folder hears of a change.
    bool waitFor(const std::function<bool()>& condition, int ms = kWaitMillis);
    std::vector<Record> records() const;
    bool waitRecords(std::size_t count) { return waitFor([&] { return records().size() >= count; }); }

    // Our docked tray icons: windows with _XEMBED_INFO, viewable, inside another window.
    xcb_window_t waitOneIcon();
    // A viewable top-level window whose WM_CLASS class part and WM_NAME (unless empty) match: a
    // child of the root, or of the frame a window manager put it in.
    xcb_window_t findTopLevel(const std::string& wmClass, const std::string& title);
    xcb_window_t waitTopLevel(const std::string& wmClass, const std::string& title);
    // A top-level window of this WM_CLASS class part, shown or hidden.
    xcb_window_t anyTopLevel(const std::string& wmClass);
    // The window has the keyboard focus and nothing shown lies over it.
    bool focusedOnTop(xcb_window_t window);
    // waitTopLevel, then the window is expected to come up focused and on top.
    xcb_window_t waitActiveTopLevel(const std::string& wmClass, const std::string& title);
    // Some program holds Ctrl+F12 (seen, never tried: a probe that grabbed could take the key
    // from a launcher asking for it at that moment).
    bool hotKeyHeld();
    // The menu holds the keyboard and pointer, so input reaches it as a person's would.
    bool waitMenuReady(xcb_window_t popup);
    void pressHotKey();
    void pressOn(xcb_window_t window, int button);
    std::vector<pid_t> zombieChildren(pid_t parent) const;
    void screenshot(const std::string& name);

    // The session bus the programs are given: none unless a test sets one, so a desktop's own
    // bus (with a StatusNotifierWatcher on it) never changes how the icon docks here.
    std::string sessionBusAddress;
    // More of the programs' environment ("NAME=value"), for a desktop a test makes up.
    std::vector<std::string> environment;
    // A window manager manages the screen: it names a check window on the root (EWMH), and that
    // window names itself.
    bool windowManagerManages();
    // What the programs wrote to their log so far.
    std::string logText() const;
    // The environment changes the programs and the tool run with: the prefix, the display, the
    // session bus, the test's environment, and an X11 session unless that says otherwise.
    std::vector<std::string> sessionEnvironment() const;

    XServer server;
    Probe probe{server.name()};
    GrabWatch grabs{server.name()};
    ChildProcess windowManager;  // none unless HARNOLT_E2E_WINDOW_MANAGER names one
    ChildProcess tray;

private:
    void startWindowManager(const std::string& program);
    // Our programs' windows and the others at the root's level: the root's children, with a
    // window manager's frames replaced by the client windows inside them.
    std::vector<xcb_window_t> topLevels();
    // The child of the root that holds the window (itself when unmanaged).
    xcb_window_t frameOf(xcb_window_t window);

    // As root: the test's folder, and all in it, becomes nobody's.
    void giveFolderToNobody();

    std::string prefix_;
    std::string record_;
    std::string copiesForNobody_;  // runnableByNobody's folder
    host::x11::testing::Watcher watcher_{probe, &grabs};
};

}  // namespace e2e
