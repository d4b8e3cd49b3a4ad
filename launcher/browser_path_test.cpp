#include "browser_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Case {
    const char* command;
    const char* path;
};

std::string extract(const char* command) {
    std::vector<char> buffer(BrowserPathSize, 'x');
    ExtractBrowserPath(command, buffer.data());
    const auto nul = std::find(buffer.begin(), buffer.end(), '\0');
    EXPECT_NE(nul, buffer.end()) << "no NUL within the buffer for: " << command;
    return std::string(buffer.begin(), nul);
}

void expectTable(const std::vector<Case>& table) {
    for (const Case& c : table) {
        EXPECT_EQ(extract(c.command), c.path) << "command: " << c.command;
    }
}

// Commands as installed browsers register them.
TEST(BrowserPath, RegisteredCommands) {
    expectTable({
        {R"("C:\Program Files\Browser\browser.exe" "%1")", R"(C:\Program Files\Browser\browser.exe)"},
        {R"("C:\Program Files\Browser\browser.exe")", R"(C:\Program Files\Browser\browser.exe)"},
        {R"(C:\PROGRA~1\BROWSER\BROWSER.EXE -h "%1")", R"(C:\PROGRA~1\BROWSER\BROWSER.EXE)"},
        {R"(C:\PROGRA~1\BROWSER\BROWSER.EXE)", R"(C:\PROGRA~1\BROWSER\BROWSER.EXE)"},
        {R"(C:\Program Files\Browser\browser.exe %1)", R"(C:\Program Files\Browser\browser.exe)"},
        {R"(C:\BROWSER\BROWSER.EXE -home index.htm)", R"(C:\BROWSER\BROWSER.EXE)"},
        {R"("C:\Program Files\Web.Tools\Browser\browser.exe" -url "%1")",
         R"(C:\Program Files\Web.Tools\Browser\browser.exe)"},
        {R"("C:\Program Files\Browser\browser.exe" -profile "D:\Profiles\me")",
         R"(C:\Program Files\Browser\browser.exe)"},
        {R"(C:\a.exe.b)", R"(C:\a.exe)"},
        // Unquoted: a dotted directory, a drive in an argument, a dot in an argument.
        {R"(C:\Users\first.last\AppData\browser.exe -url %1)", R"(C:\Users\first.last\AppData\browser.exe)"},
        {R"(C:\Browser\browser.exe -profile D:\Profiles\me)", R"(C:\Browser\browser.exe)"},
        {R"(C:\Browser\browser.exe -config D:\Settings\browser.ini %1)", R"(C:\Browser\browser.exe)"},
        {R"(C:\Program Files\Browser\browser.exe -home http://example.com/index.html)",
         R"(C:\Program Files\Browser\browser.exe)"},
        {R"(C:\Program Files\Web.Tools\Browser\browser.exe -url %1)", R"(C:\Program Files\Web.Tools\Browser\browser.exe)"},
    });
}

// Commands whose shape the rules settle although no browser registers them so: the first ':'
// begins the path wherever it is, the three characters after the dot stay whatever they are, and
// only '\' marks a directory name.
TEST(BrowserPath, UnusualCommandsFollowTheSameRules) {
    expectTable({
        {"browser.exe -url http://example.com/", "p://example.com"},
        {R"(C:\Browser\browser.js -url %1)", "C:\\Browser\\browser.js "},
        {R"(C:\Browser\b.ex" %1)", "C:\\Browser\\b.ex\""},
        {R"(C:/Program Files/Web.Tools/browser.exe %1)", R"(C:/Program Files/Web.Too)"},
        {R"(C:\Browser\browser.html)", R"(C:\Browser\browser.htm)"},
        {R"(C:\Browser\browser.e "x)", R"(C:\Browser\browser.e ")"},
        {R"(C:\Web.Tools\Browser.Files\b.exe.bak -x)", R"(C:\Web.Tools\Browser.Files\b.exe)"},
    });
}

// Texts the rules above leave open; the header documents these choices.
TEST(BrowserPath, ChosenResults) {
    expectTable({
        {"", ""},
        {" \t ", ""},
        {R"(C:\Browser\browser -url %1)", R"(C:\Browser\browser)"},
        {R"(C:\Web.Tools\browser)", R"(C:\Web.Tools\browser)"},
        {R"(C:\Browser\browser.ex)", R"(C:\Browser\browser.ex)"},
        {R"(C:\Browser\browser.)", R"(C:\Browser\browser.)"},
        {R"(C:\Browser\browser.e")", R"(C:\Browser\browser.e)"},
        {"C:\\Browser\\browser. x", "C:\\Browser\\browser."},
        {R"("C:\Program Files\Browser\browser.exe)", R"(C:\Program Files\Browser\browser.exe)"},
        {"\t \"C:\\Browser\\browser.exe\" %1", R"(C:\Browser\browser.exe)"},
        {R"("" %1)", ""},
    });
    EXPECT_EQ(extract(nullptr), "");
}

// The system's command names its program by an absolute path. A bare or relative name would be
// looked up in whatever the current directory is (at log-on, the user's home), where a planted
// file would be started; so a path that does not begin with a drive letter and ':' gives
// nothing, quoted or not, and the launch reports its error instead.
TEST(BrowserPath, PathWithoutADriveGivesNothing) {
    expectTable({
        {"browser.exe", ""},
        {"  browser.exe -url %1", ""},
        {R"(Browser\browser.exe %1)", ""},
        {R"(%ProgramFiles%\Browser\browser.exe)", ""},
        {R"(\\server\share\browser.exe %1)", ""},
        {R"(:\Browser\browser.exe %1)", ""},
        {R"( :\b.exe)", ""},
        {R"(1:\Browser\browser.exe)", ""},
        {R"("browser.exe" "%1")", ""},
        {R"("Browser\browser.exe" -url "D:\Profiles\me")", ""},
        {R"("%ProgramFiles%\Browser\browser.exe" "%1")", ""},
        {R"("\\server\share\browser.exe" %1)", ""},
        {R"("\Browser\browser.exe")", ""},
        {R"(" C:\Browser\browser.exe")", ""},
        {R"("browser.exe)", ""},
    });
    // A drive letter of either case begins a path.
    expectTable({
        {R"(c:\b\browser.exe)", R"(c:\b\browser.exe)"},
        {R"("z:\b\browser.exe" %1)", R"(z:\b\browser.exe)"},
    });
}

TEST(BrowserPath, LeavesTheTextUnchanged) {
    // ':' and '.' where the older algorithm wrote its end marks, and a drive in an argument.
    std::string text = R"(C:\a.exe.b:c -x D:\y.z "%1")";
    const std::string before = text;
    extract(text.data());
    EXPECT_EQ(text, before);
}

// A path that cannot fit gives nothing; one that fits is found wherever it stands in a long text.
TEST(BrowserPath, LongTextsStayInsideTheBuffer) {
    const auto path = [](std::size_t size) { return R"(C:\)" + std::string(size - 7, 'a') + ".exe"; };
    const std::string longArgument = " -x " + std::string(5000, 'b') + ".txt";
    const std::vector<std::pair<std::string, std::string>> table = {
        {path(499), path(499)},
        {path(499) + longArgument, path(499)},
        {std::string(600, ' ') + path(20) + longArgument, path(20)},
        {"\"" + path(499) + "\" %1", path(499)},
        {path(500), ""},
        {path(600), ""},
        {path(5000) + " %1", ""},
        {"\"" + path(600) + "\" %1", ""},
        {"\"" + std::string(5000, 'c'), ""},
    };
    constexpr std::size_t guard = 64;
    for (const auto& [command, expected] : table) {
        SCOPED_TRACE(command.size());
        // Exactly BrowserPathSize bytes, so AddressSanitizer reports any write past them.
        const std::unique_ptr<char[]> exact(new char[BrowserPathSize]);
        std::memset(exact.get(), 'x', BrowserPathSize);
        ExtractBrowserPath(command.c_str(), exact.get());
        const char* nul = static_cast<const char*>(std::memchr(exact.get(), '\0', BrowserPathSize));
        ASSERT_NE(nul, nullptr);
        EXPECT_EQ(std::string(exact.get()), expected);

        // Without a sanitizer: a guard after the buffer must keep its bytes.
        std::vector<char> guarded(BrowserPathSize + guard, '#');
        ExtractBrowserPath(command.c_str(), guarded.data());
        EXPECT_TRUE(std::all_of(guarded.begin() + BrowserPathSize, guarded.end(), [](char c) { return c == '#'; }));
    }
}

} // namespace
