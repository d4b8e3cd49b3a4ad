// What the uninstaller's tests share: a run of the real entry on the memory desktop, the
// installed footprint, and the journal with this run's handles by name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/run_harness.h"
#include "win32/resource_module.h"
#include "mfc/afxwin.h"
#include "resource.h"

namespace uninstaller_test {

inline constexpr const char* UninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const char* RunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// A view of the registry as the 32-bit uninstaller sees it: its own, and on a 64-bit Windows the
// other, 64-bit one (on a 32-bit Windows both are the one view).
enum class View { Own, Other };

// The dialog's windows, as the first step of a run finds them.
struct DialogWindows {
    HWND dialog, progress, status, button;
    HICON icon;
};

class UninstallerTest : public ::testing::Test {
public:
    UninstallerTest();

    // Both files in C:\WINDOWS, the Uninstall subkey and the Run value in the view.
    void installFootprint(View view = View::Own);
    // The standard keys every machine has, without anything of ours, in both views.
    void seedStandardKeys();
    // Where the Uninstall or Run key of the view lies in the machine's hive.
    std::string keyPath(const char* key, View view);

    // Looks up the dialog's windows when the program first waits (before the timer), and
    // records the bar's position after each step of it.
    void findDialogFirst();
    // Runs the program's entry; without resources its dialog cannot be made.
    harness::RunResult run(const win32::ResourceModule* resources = &harnoltResources());

    bool fileThere(const char* name);
    bool uninstallKeyThere(View view = View::Own);
    bool runValueThere(View view = View::Own);

    // The journal with the dialog's handles written as dlg, bar, status, icon, registry
    // handles as hkey1, hkey2, ... in the order they first appear, the access token as token and
    // a system module as module.
    std::vector<std::string> named(const std::vector<std::string>& journal) const;
    // The lines from the first KillTimer to the base handling of the timer message, named.
    std::vector<std::string> removalCalls(const harness::RunResult& r) const;
    // The status line's text, read without a journal line.
    std::string statusText() const;

    harness::MemoryDesktop desktop;
    DialogWindows windows{};
    std::vector<int> barPositions;  // after each PBM_STEPIT
};

}  // namespace uninstaller_test
