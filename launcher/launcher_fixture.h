// What the launcher's tests share: a memory desktop whose registry names a browser, the run of
// the real entry on it, and a look at the journal.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "harnoltf.h"
#include "testing/run_harness.h"
#include "win32/resource_module.h"
#include "win32/session.h"

namespace launcher_test {

inline constexpr const char* kBrowser = R"(C:\Program Files\Browser\browser.exe)";
inline constexpr const char* kCommandKey = R"([HKEY_CLASSES_ROOT\http\shell\open\command])";

// A text as a .reg file quotes it.
inline std::string regQuoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The .reg text of the open command key with this default-value line ("@=..."), or without a
// default value for an empty line.
inline std::string commandKeyWith(const std::string& valueLine) {
    return std::string("Windows Registry Editor Version 5.00\n\n") + kCommandKey + "\n" + valueLine + "\n";
}

inline int runEntry() {
    char commandLine[] = "";
    return WinMain(win32::session().instance(), nullptr, commandLine, SW_SHOWDEFAULT);
}

// The journal lines of these calls, in order.
inline std::vector<std::string> only(const std::vector<std::string>& journal,
                                     std::initializer_list<std::string_view> names) {
    win32::Journal picked;
    for (const auto& line : journal) picked.record(line);
    return picked.only(names);
}

inline std::vector<std::string> journalNow(std::initializer_list<std::string_view> names) {
    return win32::session().journal().only(names);
}

class LauncherTest : public ::testing::Test {
protected:
    // The usual machine: the browser's command is registered, and the browser starts.
    void SetUp() override {
        desktop.machine.seedRegistry(commandKeyWith("@=" + regQuoted(std::string("\"") + kBrowser + "\" \"%1\"")));
        desktop.machine.allowStart(kBrowser);
    }

    harness::RunResult runLauncher() { return desktop.run(runEntry, &harnoltResources()); }

    // Opens the tray menu and chooses "&Close".
    void closeFromMenu() { user.pressTrayIcon(1, {900, 740}).chooseMenuItem("&Close"); }

    HWND formWindow() const { return form1->Handle; }

    harness::MemoryDesktop desktop;
    host::ScriptedUser& user = desktop.user;
};

}  // namespace launcher_test
