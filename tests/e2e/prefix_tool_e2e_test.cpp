// harnolt-prefix on a desktop: start waits for the real launcher and says what it became, a
// second start on the same display says why it ended, and status tells what runs.
#include <xcb/xcb.h>

#include <fstream>
#include <iterator>

#include "e2e_fixture.h"

namespace e2e {
namespace {

class PrefixToolE2eTest : public E2eTest {
protected:
    void SetUp() override {
        install();
        startTray();
    }
    // The tool's output of this run alone (the fixture's log holds every run's).
    std::string toolSaid(const std::vector<std::string>& args, int& status) {
        const std::size_t before = logText().size();
        status = prefixTool(args);
        return logText().substr(before);
    }
};

TEST_F(PrefixToolE2eTest, StartSaysTheLauncherIsReadyAndASecondOneOnTheDisplayIsNot) {
    int status = -1;
    std::string said = toolSaid({"start"}, status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("Harnolt runs (process "), std::string::npos) << said;
    EXPECT_NE(said.find("hot key Ctrl+F12: X grab; tray icon: XEmbed"), std::string::npos) << said;
    EXPECT_TRUE(hotKeyHeld()) << "ready before the key was taken";
    ASSERT_EQ(prefixPrograms().size(), 1u);

    said = toolSaid({"start"}, status);
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("harnolt-prefix: Harnolt did not start: another launcher already runs on display " + server.name()),
              std::string::npos)
        << said;
    EXPECT_EQ(prefixPrograms().size(), 1u);
    std::ifstream log(path("harnolt.log"));
    const std::string launcherLog{std::istreambuf_iterator<char>(log), {}};
    EXPECT_NE(launcherLog.find("harnolt: ready (process "), std::string::npos) << launcherLog;
}

}  // namespace
}  // namespace e2e
