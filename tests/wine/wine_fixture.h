// What every Wine test stands on: the Windows executables (the windows-x86_64 preset's) in a
// Wine prefix of their own, copied from one made once per test run, on an Xvfb with a tray and a
// probe client. Wine's programs are started with the prefix and display set; the prefix's
// wineserver is ended with the test, and with it every Windows process of the prefix.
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

    // A Windows program of the prefix (C:\windows\<program>), or Wine's own (reg, wineboot).
    Process start(const std::string& program, const std::vector<std::string>& args = {});
    // Wine's reg tool with these arguments, to its end; its exit status.
    int reg(const std::vector<std::string>& args);
    bool registryHas(const std::string& key, const std::string& value);
    // A path inside the prefix (drive_c/windows/harnolt.exe).
    std::string path(const std::string& relative) const { return prefix_ + "/" + relative; }
    bool exists(const std::string& relative) const;
    // Whether a Windows program of this name runs in the prefix (as seen in /proc).
    bool windowsProgramRunning(const std::string& program) const;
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
    void screenshot(const std::string& name);

    XServer server;
    Probe probe{server.name()};
    ChildProcess tray;

private:
    std::vector<std::string> environment() const;
    std::string prefix_;
    std::string record_;
};

}  // namespace wine
