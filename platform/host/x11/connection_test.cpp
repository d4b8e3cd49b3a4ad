#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "host/x11/testing/x11_fixture.h"

namespace host::x11::testing {
namespace {

using Kind = InputEvent::Kind;
using ConnectionToX = X11Test;

// A display number held by a lock file of this process, as an X server holds its own: no server
// starting meanwhile takes it (a number freed by a server that ended might be taken at once).
class UnusedDisplay {
public:
    UnusedDisplay() {
        for (int number = 200; number < 1000 && name_.empty(); ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0) continue;
            if (access(socket.c_str(), F_OK) == 0) {
                close(fd);
                unlink(lock.c_str());
                continue;
            }
            char pid[16];
            const int length = std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
            const bool written = write(fd, pid, std::size_t(length)) == length;
            close(fd);
            if (!written) {
                unlink(lock.c_str());
                continue;
            }
            lock_ = lock;
            name_ = ":" + std::to_string(number);
        }
        if (name_.empty()) throw std::runtime_error("no display number is free");
    }
    ~UnusedDisplay() { unlink(lock_.c_str()); }
    const std::string& name() const { return name_; }

private:
    std::string lock_;
    std::string name_;
};

TEST(ConnectionToNoServer, OpensOnFirstNeedAndSaysWhichDisplayFailed) {
    UnusedDisplay unused;
    const std::string name = unused.name();
    EventLoop loop;
    X11Display display(loop, "harnolt", name);  // nothing is opened yet
    try {
        display.screen();
        FAIL() << "a display with no server opened";
    } catch (const DisplayUnavailable& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open display '" + name + "'");
    }
}

TEST(ConnectionToNoServer, WithoutADisplayNameSaysThatDisplayIsNotSet) {
    const char* set = std::getenv("DISPLAY");
    const std::string saved = set ? set : "";
    unsetenv("DISPLAY");
    EventLoop loop;
    X11Display display(loop, "harnolt", "");
    try {
        display.screen();
        ADD_FAILURE() << "a display opened without a name";
    } catch (const DisplayUnavailable& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open display: DISPLAY is not set");
    }
    if (set) setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(ConnectionToX, AServerThatGoesAwayEndsTheWaitWithDisconnected) {
    display.windowCreated(1, windowInfo("Main", {0, 0, 100, 100}));
    ASSERT_TRUE(display.grabHotKey({1, 1, ModControl, 0x7B}));
    server.stop();
    // Requests to a server that is gone fail quietly; the wait then reports the loss.
    display.windowCreated(2, windowInfo("Late", {0, 0, 100, 100}));
    EXPECT_FALSE(display.grabHotKey({1, 2, ModControl, 0x7A}));
    ::testing::internal::CaptureStderr();
    for (int call = 0; call < 2; ++call) {
        auto event = display.nextInput(display.now() + kWaitMillis);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->kind(), Kind::Disconnected);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "harnolt: lost the connection to display '" + server.name() + "'\n");
    // The program may still tidy up on its way out.
    display.windowChanged(1, windowInfo("Main", {0, 0, 100, 100}, false));
    display.windowDestroyed(1);
    EXPECT_FALSE(display.removeTrayIcon(1, 1));
}

TEST_F(ConnectionToX, AnIdleProgramWithItsIconDockedNeverWakes) {
    ChildProcess tray = startTray(server.name(), probe);
    display.windowCreated(1, windowInfo("Hidden form", {0, 0, 100, 100}, false));
    ASSERT_TRUE(display.grabHotKey({1, 1, ModControl, 0x7B}));
    TrayIcon icon;
    icon.images = {solid(16, 16, 0xFF00FF00)};
    ASSERT_TRUE(display.addTrayIcon(1, 1, icon));
    ASSERT_TRUE(serveUntil(display, [&] { return probe.viewable(display.trayIconWindowOf(1, 1)); }));
    // Let the docking settle: events until a quiet moment.
    constexpr int kQuietMillis = 300;
    while (display.nextInput(display.now() + kQuietMillis)) {}

    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const Millis start = display.now();
    EXPECT_EQ(display.nextInput(start + 5000), std::nullopt);
    getrusage(RUSAGE_THREAD, &after);
    EXPECT_GE(display.now(), start + 5000);
    // One sleep in poll until the deadline; every extra wake-up is a context switch more.
    EXPECT_LE(after.ru_nvcsw - before.ru_nvcsw, 1);
}

}  // namespace
}  // namespace host::x11::testing
