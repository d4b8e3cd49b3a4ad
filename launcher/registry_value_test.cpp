/*
 * Gives the open command's default value different types and shapes and checks how start-up takes
 * them. A value that reads as text leaves the launcher running with a path, possibly an empty one,
 * while another type or a failed read ends in an error box and a return of 0 with nothing set up.
 * Each case runs on a fresh desktop, so no registry or tray state carries over. The last test puts
 * in a machine that changes the value during the read.
 */
#include "launcher_fixture.h"

#include <cstdio>
#include <functional>

#include "host/memory/screenshot.h"

namespace launcher_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The bytes of a text as a .reg hex list, NUL included: hex(2):43,3a,...,00
std::string hexText(const std::string& kind, const std::string& text) {
    std::string out = kind + ":";
    // Two hex digits, a comma and the closing NUL fill the four bytes exactly.
    char byte[4];
    // The characters are taken as unsigned, because a negative one would print as eight digits.
    // The NUL is added through a counted string, since a literal holding only a NUL would append
    // nothing.
    for (unsigned char c : text + std::string(1, '\0')) {
        std::snprintf(byte, sizeof byte, "%02x,", c);
        out += byte;
    }
    // Drops the last comma. There is one even for an empty text, because the NUL has been written.
    out.pop_back();
    return out;
}

const std::string kLongArguments(600, 'a');

// One table row for both tests that use it; the one about other types leaves the path empty and
// does not read it.
struct ValueCase {
    const char* name;
    std::string valueLine;  // the default value in .reg form; empty: the key has none
    std::string path;       // what BrowserPath holds afterwards
};

// Values that read as text: the launcher runs with the path the text gives.
TEST_F(LauncherTest, DefaultValuesThatReadAsText) {
    // With quotes, the path ends at the closing quote, so the arguments fall away however long
    // they are. A value without a drive gives an empty path, as a missing or empty one does.
    const ValueCase cases[] = {
        {"REG_SZ", "@=" + regQuoted(R"("C:\Program Files\Browser\browser.exe" "%1")"), kBrowser},
        {"REG_EXPAND_SZ, not expanded", "@=" + hexText("hex(2)", R"("C:\%Apps%\browser.exe" "%1")"), R"(C:\%Apps%\browser.exe)"},
        {"missing", "", ""},
        {"empty text", "@=\"\"", ""},
        {"binary of no bytes", "@=hex:", ""},
        {"longer than 500 bytes", "@=" + regQuoted(R"("C:\B\browser.exe" )" + kLongArguments), R"(C:\B\browser.exe)"},
        {"a bare name", "@=" + regQuoted("browser.exe %1"), ""},
        {"a quoted name without a drive", "@=" + regQuoted(R"("Browser\browser.exe" "%1")"), ""},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        harness::MemoryDesktop run;
        run.machine.seedRegistry(commandKeyWith(c.valueLine));
        run.user.expect([&](host::MemoryDisplay& d) {
            // An empty path is still an allocated buffer. Start-up therefore counts as done, with
            // the icon shown and launching enabled, and the failure would appear only at a press.
            ASSERT_NE(form1->BrowserPath, nullptr);
            EXPECT_EQ(std::string(form1->BrowserPath), c.path);
            EXPECT_TRUE(form1->LaunchEnabled);
            EXPECT_EQ(d.trayIcons().size(), 1u);
            EXPECT_THAT(d.visibleWindows(), IsEmpty()) << "no message";
        });
        run.user.pressTrayIcon(1, {5, 5}).chooseMenuItem("&Close");
        harness::RunResult r = run.run(runEntry, &harnoltResources());
        EXPECT_TRUE(r.endedWith(0)) << describe(r);
    }
}

// The error box the platform shows for an error of the read; the launcher ends when it closes.
void expectErrorBoxThenEnd(harness::MemoryDesktop& run, const std::string& text, const std::string& png,
                           const std::function<harness::RunResult()>& start) {
    // The step captures the parameters by reference. That holds because the run happens inside
    // this function, before they go out of scope.
    run.user.expect([&](host::MemoryDisplay& d) {
        const auto* box = d.topmostVisible();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->info.title, "Harnolt");
        EXPECT_TRUE(d.findLabel(text, "static"));
        EXPECT_TRUE(d.findLabel("OK", "button"));
        bool icon = false;
        for (const auto& l : d.labelsOf(box->id)) icon = icon || l.role == "icon";
        EXPECT_TRUE(icon) << "the error icon";
        if (!png.empty()) {
            EXPECT_TRUE(host::saveWindowPng(d, box->id, host::artifactPath(png)));
        }
    });
    run.user.clickButton("OK");
    harness::RunResult r = start();
    // FormCreate was left before it enabled launching, so the entry itself returns, unlike the
    // branch for a key that cannot be opened, which calls ExitProcess.
    EXPECT_EQ(r.end, harness::RunResult::End::Returned) << describe(r);
    EXPECT_EQ(r.exitCode, 0);
    // Only the box may remain of the five names. No StrAlloc, hot key or icon means that
    // FormCreate stopped at the read, and no GetMessageA means that Run was not reached. The text
    // goes into the pattern as it is, so it must hold no characters special to a regular
    // expression.
    EXPECT_THAT(only(r.journal, {"MessageBoxA", "StrAlloc", "RegisterHotKey", "Shell_NotifyIconA", "GetMessageA"}),
                ElementsAre(::testing::MatchesRegex(R"(MessageBoxA\([0-9]+, ")" + text + R"(", "Harnolt", 0x10\))")));
    EXPECT_THAT(only(r.journal, {"RegCloseKey"}), ElementsAre(::testing::StartsWith("RegCloseKey(")))
        << "the key is closed even though the read failed";
    EXPECT_THAT(run.display.trayIcons(), IsEmpty());
    EXPECT_FALSE(run.display.hotKeyGrabbed(host::ModControl, VK_F12));
    EXPECT_EQ(run.display.foreground(), std::nullopt);
}

TEST_F(LauncherTest, DefaultValueOfAnotherTypeShowsTheErrorThenEnds) {
    const ValueCase cases[] = {{"REG_DWORD", "@=dword:00000001", ""},
                               {"REG_BINARY", "@=hex:43,3a,5c,62,2e,65,78,65,00", ""},
                               {"REG_MULTI_SZ", "@=hex(7):43,3a,00,00", ""}};
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        harness::MemoryDesktop run;
        run.machine.seedRegistry(commandKeyWith(c.valueLine));
        // The message is the same for each type, so one picture is enough.
        expectErrorBoxThenEnd(run, "Invalid data type for ''",
                              c.name == std::string("REG_DWORD") ? "launcher_invalid_data_type.png" : "",
                              [&] { return run.run(runEntry, &harnoltResources()); });
    }
}

// A value that grows between the two reads: the second finds its buffer too small.
class GrowingValueMachine : public host::MemoryMachine {
public:
    host::RegistryStatus readRegistry(host::Hive hive,
                                      const std::function<void(const host::RegistryTree&)>& read) override {
        // The journal tells how far the program has come. The change waits until the latest line
        // is a RegQueryValueExA call whose last argument, the pointer to the size, is not NULL.
        const auto& lines = win32::session().journal().lines();
        if (!grown_ && !lines.empty() && lines.back().starts_with("RegQueryValueExA(") &&
            !lines.back().ends_with("NULL)")) {
            // The seeded C:\b.exe needs 9 bytes with its NUL. The new text needs 81, so a buffer
            // sized for the old one cannot hold it.
            registry(hive).setValue(R"(Software\Classes\http\shell\open\command)", "",
                                    host::regString(std::string(80, 'x')));
            grown_ = true;
        }
        return MemoryMachine::readRegistry(hive, read);
    }

private:
    // Lets the value grow once only; later reads find it unchanged.
    bool grown_ = false;
};

TEST_F(LauncherTest, FailedSecondReadShowsTheErrorThenEnds) {
    GrowingValueMachine machine;
    machine.seedRegistry(commandKeyWith("@=\"C:\\\\b.exe\""));
    harness::MemoryDesktop run;
    // The desktop's own machine is passed over in favour of the growing one, while its display
    // stays in use, so the scripted user still sees and closes the box.
    auto start = [&] { return harness::runProgram(machine, run.display, runEntry, &harnoltResources()); };
    // The text differs from that of a wrong type, which shows that the type was accepted and
    // fetching the data failed.
    expectErrorBoxThenEnd(run, "Failed to get data for ''", "", start);
}

}  // namespace
}  // namespace launcher_test
