// The launcher's hot-key service on a private bus: a caller (on a thread of its own, as the
// desktop's bound command is a process of its own) presses, the service serves from the test's
// wait as from the display's.
#include "host/portal/hot_key_service.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "host/dbus/testing/session_bus.h"
#include "host/dbus/testing/wrong_arguments.h"

namespace host::portal {
namespace {

using dbus::testing::serveUntil;

constexpr unsigned kF12 = 0x7B;
const HotKey kCtrlF12{7, 1124, ModControl, kF12};

class HotKeyServiceTest : public ::testing::Test {
protected:
    std::unique_ptr<HotKeyService> offer(uid_t owner = getuid(), std::string* why = nullptr) {
        return HotKeyService::offer(
            *launcher, name,
            [this](unsigned modifiers, unsigned vk) -> std::optional<HotKey> {
                for (const HotKey& key : registered)
                    if (key.modifiers == modifiers && key.vk == vk) return key;
                return std::nullopt;
            },
            [this](const HotKey& key) { presses.push_back(key); }, why, owner);
    }
    // A press from another connection, answered while the launcher's bus is served here.
    PressOutcome press(unsigned modifiers, unsigned vk, std::string* why = nullptr) {
        const int done = eventfd(0, EFD_CLOEXEC);  // wakes the wait when the answer came from elsewhere
        auto caller = std::async(std::launch::async, [&] {
            auto bus = dbus::Bus::open(daemon.address());
            const PressOutcome outcome = bus ? pressHotKey(*bus, name, modifiers, vk, why) : PressOutcome::Failed;
            const std::uint64_t one = 1;
            (void)!write(done, &one, sizeof one);
            return outcome;
        });
        serveUntil({launcher.get()}, [&] {
            return caller.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }, dbus::testing::kWaitMillis, {done});
        const PressOutcome outcome = caller.get();
        close(done);
        return outcome;
    }

    dbus::testing::SessionBus daemon;
    std::unique_ptr<dbus::Bus> launcher = dbus::Bus::open(daemon.address());
    std::string name = hotKeyServiceName("/home/someone/.local/share/harnolt");
    std::vector<HotKey> registered{kCtrlF12};
    std::vector<HotKey> presses;
};

TEST_F(HotKeyServiceTest, APressOfARegisteredKeyComesAsItWasRegisteredAndAnUnregisteredOneMakesNothing) {
    auto service = offer();
    ASSERT_TRUE(service);
    EXPECT_EQ(press(ModControl, kF12), PressOutcome::Delivered);
    EXPECT_EQ(presses, std::vector<HotKey>{kCtrlF12}) << "window and identifier as registered";

    // The program unregistered the key; what the display holds says so.
    registered.clear();
    std::string why;
    EXPECT_EQ(press(ModControl, kF12, &why), PressOutcome::NotRegistered);
    EXPECT_EQ(why, "no hot key Ctrl+F12 is registered");
    registered = {kCtrlF12};
    EXPECT_EQ(press(ModControl | ModShift, kF12), PressOutcome::NotRegistered) << "another combination";
    EXPECT_EQ(presses.size(), 1u);
}

// The check at its seam: a service that serves another user than the caller's. (The launcher
// end to end is refused a caller that really runs as another user in the portal e2e tests.)
TEST_F(HotKeyServiceTest, ACallerOfAnotherUserIsRefused) {
    auto service = offer(getuid() + 1);
    ASSERT_TRUE(service);
    std::string why;
    EXPECT_EQ(press(ModControl, kF12, &why), PressOutcome::Refused);
    EXPECT_NE(why.find("only the user who runs"), std::string::npos) << why;
    EXPECT_TRUE(presses.empty());
}

// Any client of the bus may call: arguments of every other shape are answered InvalidArgs
// before anything is read, and press nothing.
TEST_F(HotKeyServiceTest, EveryWrongSignatureIsInvalidArgsAndPressesNothing) {
    auto service = offer();
    ASSERT_TRUE(service);
    auto caller = dbus::Bus::open(daemon.address());
    const std::vector<dbus::testing::WrongCall> calls = dbus::testing::callWithEveryWrongSignature(
        *caller, name,
        {{HotKeyService::kPath, HotKeyService::kInterface, "Press", "uu"},
         {HotKeyService::kPath, "org.freedesktop.DBus.Introspectable", "Introspect", ""}});
    ASSERT_TRUE(serveUntil({launcher.get(), caller.get()}, [&] { return dbus::testing::allAnswered(calls); }));
    EXPECT_EQ(dbus::testing::notInvalidArgs(calls), std::vector<std::string>{});
    EXPECT_TRUE(presses.empty());
    EXPECT_TRUE(launcher->connected());
    EXPECT_EQ(press(ModControl, kF12), PressOutcome::Delivered) << "the service stopped answering";
}

TEST_F(HotKeyServiceTest, OneLauncherPerPrefixOwnsTheNameAndAPressWithNoneSaysSo) {
    std::string why;
    EXPECT_EQ(press(ModControl, kF12, &why), PressOutcome::NoLauncher) << why;
    auto service = offer();
    ASSERT_TRUE(service);
    auto second = dbus::Bus::open(daemon.address());
    EXPECT_FALSE(HotKeyService::offer(*second, name, [](unsigned, unsigned) { return std::nullopt; },
                                      [](const HotKey&) {}, &why));
    EXPECT_EQ(why, "another process owns " + name + " on the session bus");
    service.reset();
    EXPECT_EQ(press(ModControl, kF12), PressOutcome::NoLauncher) << "the name goes with the service";
}

TEST(HotKeyServiceName, OneFolderOneNameHoweverItIsWritten) {
    const std::string folder = (std::filesystem::temp_directory_path() / "harnolt-tag-test").string();
    std::filesystem::create_directories(folder + "/real");
    std::error_code ignored;
    std::filesystem::remove(folder + "/link", ignored);
    std::filesystem::create_directory_symlink(folder + "/real", folder + "/link");
    const std::string tag = prefixTag(folder + "/real");
    EXPECT_EQ(tag.size(), 17u);
    EXPECT_EQ(tag[0], 'p') << "a bus name's element starts with a letter";
    for (const std::string& same : {folder + "/real/", folder + "/real/../real", folder + "/link"})
        EXPECT_EQ(prefixTag(same), tag) << same;
    EXPECT_NE(prefixTag(folder + "/other"), tag);
    EXPECT_EQ(hotKeyServiceName(folder + "/real"), "org.harnolt.HotKey." + tag);
    std::filesystem::remove_all(folder, ignored);
}

// The command a desktop runs goes through a shell's (or GLib's) word splitting unchanged.
TEST(HotKeyServiceName, TheBindCommandSurvivesAShellsReading) {
    const std::string tool = "/opt/my tools/harnolt-prefix";
    const std::string prefix = "/home/o'neil/my prefix";
    const std::string command = hotKeyBindCommand(tool, prefix);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        execl("/bin/sh", "sh", "-c", ("set -- " + command + "; printf '%s\\n' \"$@\"").c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string words;
    char buffer[256];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) words.append(buffer, std::size_t(got));
    close(out[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(words, tool + "\n--prefix\n" + prefix + "\nhotkey\n") << command;
}

}  // namespace
}  // namespace host::portal
