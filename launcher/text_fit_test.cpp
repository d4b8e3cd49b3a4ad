// Every text the launcher shows, in its message boxes and its tray menu, shows whole in the
// face that stands in for its form's MS Sans Serif.
#include "launcher_fixture.h"

#include <functional>
#include <ostream>
#include <set>

#include "win32/device_context.h"
#include "win32/paint/text_fit.h"

namespace launcher_test {
namespace {

using ::testing::IsEmpty;

// One walk through the launcher. The script decides when texts are on show, and the test supplies
// the check, which it passes in as look.
struct FitCase {
    const char* name;
    const char* commandValue;  // the open command's default value line; nullptr: no key at all
    std::function<void(host::ScriptedUser&, const std::function<void()>&)> script;  // calls look() where texts show
    std::set<std::string> texts;  // what those windows say
};

// Names the case in failure messages; without it googletest would print the struct's raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class LauncherTextFit : public LauncherTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(LauncherTextFit, EveryTextShowsWhole) {
    const FitCase& c = GetParam();
    // A null commandValue removes the whole http key, a different case from a key whose value
    // cannot be used.
    desktop.machine.seedRegistry(c.commandValue ? commandKeyWith(c.commandValue)
                                                : "Windows Registry Editor Version 5.00\n\n[-HKEY_CLASSES_ROOT\\http]\n");
    std::set<std::string> seen;
    // Calling look only queues a step. The check itself runs inside runLauncher(), so seen stays
    // empty until then and must outlive the run.
    auto look = [&] {
        user.expect([&seen](host::MemoryDisplay& d) {
            // An empty screen has no cut texts, so without this the check would pass with nothing
            // looked at.
            ASSERT_FALSE(d.visibleWindows().empty());
            for (const auto* window : d.visibleWindows()) {
                EXPECT_THAT(win32::paint::cutTexts(win32::fontCache(), d.labelsOf(window->id)), IsEmpty())
                        << window->info.title;
                for (const auto& label : d.labelsOf(window->id))
                    if (label.role == "static" || label.role == "button" || label.role == "menuitem")
                        seen.insert(label.text);
            }
        });
    };
    c.script(user, look);
    harness::RunResult r = runLauncher();
    // The registry message ends the launcher by ExitProcess, closing from the menu by a return;
    // both count as a finished run.
    EXPECT_TRUE(r.end == harness::RunResult::End::Returned || r.end == harness::RunResult::End::ExitProcess) << describe(r);
    // Equality works both ways: a text that never showed fails, and so does one the case does not
    // name.
    EXPECT_EQ(seen, c.texts) << "the texts looked at";
}

INSTANTIATE_TEST_SUITE_P(
        Windows, LauncherTextFit,
        ::testing::Values(
                FitCase{"RegistryMessage", nullptr,
                        [](host::ScriptedUser& user, const std::function<void()>& look) {
                            look();
                            user.clickButton("OK");
                        },
                        {"Open Regsitry Error", "OK"}},
                FitCase{"InvalidDataType", "@=dword:00000001",
                        [](host::ScriptedUser& user, const std::function<void()>& look) {
                            look();
                            user.clickButton("OK");
                        },
                        {"Invalid data type for ''", "OK"}},
                FitCase{"StartError", "@=\"C:\\\\gone\\\\browser.exe\"",
                        [](host::ScriptedUser& user, const std::function<void()>& look) {
                            // Here the box appears once the hot key tries to start the missing
                            // program, not during the launcher's start.
                            user.pressHotKey(host::ModControl, VK_F12);
                            look();
                            // Return dismisses the box and the launcher stays up, so it has to be
                            // closed from the menu.
                            user.pressKey(VK_RETURN).pressTrayIcon(1, {5, 5}).chooseMenuItem("&Close");
                        },
                        {"Error in looking for Browse file", "OK"}},
                FitCase{"TrayMenuBothStates", "@=\"C:\\\\b.exe\"",
                        [](host::ScriptedUser& user, const std::function<void()>& look) {
                            user.pressTrayIcon(1, {1000, 760});  // at the screen's corner, as a tray is
                            look();
                            user.chooseMenuItem("&Disable").pressTrayIcon(1, {1000, 760});
                            // Second look, at the menu after the toggle: &Enable has taken the
                            // place of &Disable, and seen gathers both.
                            look();
                            user.chooseMenuItem("&Close");
                        },
                        {"&Disable", "&Enable", "&Close"}}),
        [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace launcher_test
