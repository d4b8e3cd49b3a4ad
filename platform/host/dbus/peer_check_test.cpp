// Who may call what a connection of ours exports: its own user only. At the seam (an object
// that serves another user than the test's) for every test run; and, where the test runs as
// root, with a caller that really is another user (dbus-send run as nobody) against the tray
// item and its menu, on a bus that admits every user.
#include "host/dbus/peer_check.h"

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/dbus/bus.h"
#include "host/dbus/status_notifier_item.h"
#include "host/dbus/testing/session_bus.h"

extern char** environ;

namespace host::dbus {
namespace {

using testing::serveUntil;
using testing::SessionBus;

TEST(PeerCheck, ACallerOfAnotherUserIsAnsweredAccessDeniedLoggedOnceAndTheObjectNeverSeesIt) {
    SessionBus daemon;
    auto service = Bus::open(daemon.address());
    auto client = Bus::open(daemon.address());
    ASSERT_TRUE(service && client);
    std::vector<std::string> log;
    service->peers().setLog([&](const std::string& line) { log.push_back(line); });
    service->peers().setProgramName("harnolt");
    int served = 0;
    const auto handler = [&](const Message& call) {
        ++served;
        service->send(call.methodReturn());
        return true;
    };
    service->exportObject("/theirs", handler, getuid() + 1);
    service->exportObject("/ours", handler);

    std::vector<std::string> answers;
    const auto note = [&](const Message& reply) { answers.push_back(reply.isError() ? reply.errorName() : "ok"); };
    for (const char* path : {"/theirs", "/theirs", "/ours", "/theirs"})
        client->call(Message::methodCall(service->uniqueName(), path, "org.example.Any", "Do"), note);
    ASSERT_TRUE(serveUntil({service.get(), client.get()}, [&] { return answers.size() == 4; }));
    EXPECT_EQ(answers, (std::vector<std::string>{PeerCheck::kAccessDenied, PeerCheck::kAccessDenied, "ok",
                                                 PeerCheck::kAccessDenied}))
        << "answered in the order asked";
    EXPECT_EQ(served, 1);
    ASSERT_EQ(log.size(), 1u) << "one line per refused user";
    EXPECT_NE(log[0].find("harnolt: refused org.example.Any.Do from user " + std::to_string(getuid())),
              std::string::npos)
        << log[0];
}

// A program run to its end while the buses are served: its exit status and what it wrote on
// stderr. As nobody when asked.
struct Ran {
    int status = -1;
    std::string errors;
};
Ran runWhileServing(const std::vector<Bus*>& buses, std::vector<std::string> argv, bool asNobody) {
    if (asNobody)
        argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    const std::string errorsFile = std::filesystem::temp_directory_path() / ("harnolt-peer-" + std::to_string(getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Ran ran;
    if (failed) return ran;
    const int exited = int(syscall(SYS_pidfd_open, pid, 0));  // readable once the program has ended
    serveUntil(buses, [&] {
        pollfd p{exited, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    }, testing::kWaitMillis, {exited});
    close(exited);
    int status = 0;
    waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errorsFile);
    ran.errors.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(errorsFile);
    return ran;
}

class PeerOfAnotherUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "only root can run a caller as another user (the seam test covers the check)";
    }
    // dbus-send's call of the item's connection.
    Ran send(const std::string& path, const std::string& method, const std::vector<std::string>& args, bool asNobody) {
        std::vector<std::string> argv{"dbus-send", "--bus=" + daemon.address(), "--print-reply",
                                      "--dest=" + item.name(), path, method};
        argv.insert(argv.end(), args.begin(), args.end());
        return runWhileServing({&item.bus()}, argv, asNobody);
    }

    SessionBus daemon{{.anyUser = true, .namesRefused = {}}};
    std::vector<int> clicks;
    int menusWanted = 0;
    std::vector<int> chosen;
    std::vector<std::string> log;
    StatusNotifierItem item{Bus::open(daemon.address()), 1, {"harnolt", "Harnolt", "Harnolt", {}},
                            [this](int button, Point) { clicks.push_back(button); },
                            {[this] { ++menusWanted; }, [this](int index) { chosen.push_back(index); }}};
};

TEST_F(PeerOfAnotherUser, IsRefusedEveryCallOfTheTrayItemAndItsMenuAndTheOwnUserIsNot) {
    item.bus().peers().setLog([&](const std::string& line) { log.push_back(line); });
    item.menu().update({{"&Disable", true, false}, {"", true, true}, {"&Close", true, false}});
    const struct {
        const char* path;
        const char* method;
        std::vector<std::string> args;
    } calls[] = {
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"int32:1", "int32:2"}},
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem.ContextMenu", {"int32:1", "int32:2"}},
        {"/StatusNotifierItem", "org.freedesktop.DBus.Properties.GetAll", {"string:org.kde.StatusNotifierItem"}},
        {"/StatusNotifierItem/Menu", "com.canonical.dbusmenu.GetLayout", {"int32:0", "int32:-1", "array:string:label"}},
        {"/StatusNotifierItem/Menu", "com.canonical.dbusmenu.AboutToShow", {"int32:0"}},
        {"/StatusNotifierItem/Menu", "com.canonical.dbusmenu.Event", {"int32:3", "string:clicked", "variant:string:", "uint32:0"}},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.method);
        const Ran ran = send(c.path, c.method, c.args, true);
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.errors.find(PeerCheck::kAccessDenied), std::string::npos) << ran.errors;
    }
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(chosen.empty()) << "another user chose a menu item";
    EXPECT_EQ(menusWanted, 0);
    ASSERT_EQ(log.size(), 1u) << "refusals of one user are logged once";
    EXPECT_NE(log[0].find("from user 65534"), std::string::npos) << log[0];

    const Ran own = send("/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"int32:1", "int32:2"}, false);
    EXPECT_EQ(own.status, 0) << own.errors;
    EXPECT_EQ(clicks, std::vector<int>{1});
}

}  // namespace
}  // namespace host::dbus
