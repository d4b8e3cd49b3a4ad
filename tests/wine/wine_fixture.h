// What every Wine test stands on: the Windows executables of one build in a Wine prefix of their
// own, copied from one made once per test run, on an Xvfb with a tray and a probe client. Wine's
// programs are started with the prefix and display set; the prefix's wineserver is ended with the
// test, and with it every Windows process of the prefix.
//
// The test binary is told at run time which build and which kind of prefix (wine_main.cpp):
//   --windows-programs=DIR   the build's bin/ (harnolt.exe, harnuninst.exe, the helpers, harnolt.reg)
//   --prefix=win64|win32     a 64-bit prefix (a 64-bit Windows: 32-bit programs run under WoW64)
//                            or a pure 32-bit one
// so each test runs for the 64-bit build, and for the 32-bit build in both kinds of prefix.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/x11/testing/process.h"
#include "host/x11/testing/x_server.h"

namespace wine {

enum class PrefixKind { Win64, Win32 };

struct WineRun {
    std::string programs = HARNOLT_WINDOWS_PROGRAMS;
    PrefixKind prefix = PrefixKind::Win64;
};
// What this run of the test binary was told; main sets it before the tests run.
WineRun& wineRun();

// Why 32-bit executables cannot run here, or nothing when the kernel runs them: the loader
// started once with --version, and a kernel that refuses it (ENOEXEC, as one built without
// 32-bit support answers) says so.
std::optional<std::string> kernelRefuses(const std::string& executable);

using host::x11::testing::ChildProcess;
using host::x11::testing::kWaitMillis;
using host::x11::testing::Probe;
using host::x11::testing::XServer;

using host::x11::testing::Process;

class WineTest : public ::testing::Test {
protected:
    // Skips the test when the Windows build is missing, unless HARNOLT_REQUIRE_WINE is set (CI).
    void SetUp() override;
    ~WineTest() override;

    // A Windows program of the prefix (C:\windows\<program>), one by its Windows path, or Wine's
    // own (reg, wineboot).
    Process start(const std::string& program, const std::vector<std::string>& args = {});
    // A program's output (both streams) once it has ended, as start runs it.
    std::string outputOf(const std::string& program, const std::vector<std::string>& args = {});
    // Ends every Windows process of the prefix, as logging off does; the next program starts
    // Wine's session afresh.
    void endWineSession();
    // Wine's reg tool with these arguments, to its end; its exit status. In a 64-bit prefix it
    // is the 64-bit reg, which writes and reads the 64-bit view unless told /reg:32.
    int reg(const std::vector<std::string>& args);
    // Whether the key, or its value when one is named, is in any of the prefix's registry views
    // (both in a 64-bit prefix).
    bool registryHas(const std::string& key, const std::string& value = "");
    // The build's programs are 32-bit ones; the prefix is a 64-bit one.
    bool programs32Bit() const { return programs32Bit_; }
    bool prefix64Bit() const { return wineRun().prefix == PrefixKind::Win64; }
    // A path inside the prefix (drive_c/windows/harnolt.exe).
    std::string path(const std::string& relative) const { return prefix_ + "/" + relative; }
    bool exists(const std::string& relative) const;
    // The processes of this prefix that run a Windows program of this name (as seen in /proc).
    std::vector<pid_t> windowsProcesses(const std::string& program) const;
    bool windowsProgramRunning(const std::string& program) const { return !windowsProcesses(program).empty(); }
    // The browser's starts: one command line each.
    std::vector<std::string> records() const;

    // Checks the condition whenever the probe hears of a change, and after a short turn.
    bool waitFor(const std::function<bool()>& condition, int ms = kWaitMillis);
    // The one docked icon (a window with _XEMBED_INFO inside the tray), once there.
    xcb_window_t waitOneIcon();
    // A viewable override-redirect top-level window of the program: its menu. (The tray's tip
    // for the icon is one too, of explorer.exe.)
    xcb_window_t shownPopup(const std::string& program = "harnolt.exe");
    // A viewable top-level window with this title.
    xcb_window_t findTopLevel(const std::string& title);
    // Waits until the window shows some dark pixels (its text), for a screenshot of it drawn.
    bool waitForText(xcb_window_t window);
    void clickOn(xcb_window_t window, int button, int dx = -1, int dy = -1);
    void pressHotKey();
    // Under Wine the key is not global: a press goes to the Wine window that has the keyboard,
    // here the icon under the pointer, once its tip shows that Wine has seen the pointer there.
    void pressHotKeyOver(xcb_window_t icon);
    void screenshot(const std::string& name);

    // Set by a test before SetUp to install nothing by hand: the prefix then holds the tests'
    // helpers in the Windows folder, and the build's harnolt-setup.exe at C:\.
    bool installByHand = true;
    // More NAME=value settings for every program started in the prefix.
    std::vector<std::string> extraEnvironment;

    XServer server;
    Probe probe{server.name()};
    ChildProcess tray;

private:
    std::vector<std::string> environment() const;
    std::vector<std::string> commandLine(const std::string& program, const std::vector<std::string>& args) const;
    // wine-<Test> for the 64-bit build, wine32-win32-<Test> or wine32-wow64-<Test> for the 32-bit one.
    std::string artifactName() const;
    bool programs32Bit_ = false;
    std::string prefix_;
    std::string record_;
};

}  // namespace wine
