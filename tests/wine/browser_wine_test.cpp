// What docs/windows.md tells a Wine user about the browser, followed word for word: a new
// prefix's http command is Wine's winebrowser.exe, which the launcher starts without an address
// (so it opens nothing); the reg command there points it at a program of the host, here the
// tests' recorder in place of the user's browser, which Ctrl+F12 then starts.
#include <filesystem>

#include "wine_fixture.h"

namespace wine {
namespace {

namespace fs = std::filesystem;

class BrowserWineTest : public WineTest {
protected:
    BrowserWineTest() {
        records = fs::temp_directory_path() / ("harnolt-browser-" + std::to_string(getpid()));
        fs::create_directories(records);
        extraEnvironment = {"HARNOLT_RECORD_DIR=" + records.string()};
    }
    ~BrowserWineTest() override { fs::remove_all(records); }

    fs::path records;
};

TEST_F(BrowserWineTest, ANewPrefixStartsWinebrowserAndTheDocumentedRegCommandPointsAtTheHostsBrowser) {
    EXPECT_NE(outputOf("reg", {"query", "HKCR\\http\\shell\\open\\command", "/ve"}).find("winebrowser.exe"),
              std::string::npos);

    // docs/windows.md: reg add "HKCR\http\shell\open\command" /ve /d "Z:\usr\bin\firefox" /f
    std::string browser = HARNOLT_HOST_RECORDER;
    std::replace(browser.begin(), browser.end(), '/', '\\');
    ASSERT_EQ(reg({"add", "HKCR\\http\\shell\\open\\command", "/ve", "/d", "Z:" + browser, "/f"}), 0);

    Process launcher = start("harnolt.exe");
    const xcb_window_t icon = waitOneIcon();
    ASSERT_NE(icon, 0u) << "the icon never docked";
    pressHotKeyOver(icon);
    EXPECT_TRUE(waitFor([&] { return !fs::is_empty(records); })) << "the host's program never started";
}

}  // namespace
}  // namespace wine
