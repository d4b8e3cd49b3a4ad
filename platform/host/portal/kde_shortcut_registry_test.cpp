// What kglobalaccel answers for a shortcut, read as whether it has a key: a stand-in registry on a
// private bus, served on a thread of its own (the code under test waits in the test's thread, as
// it does in the display's).
#include "host/portal/kde_shortcut_registry.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <ostream>
#include <optional>
#include <vector>

#include "host/dbus/testing/session_bus.h"

namespace host::portal {
namespace {

// How the stand-in answers `shortcut`.
struct Answer {
    const char* name;
    std::optional<std::vector<std::int32_t>> keys;  // nothing: an error
    bool silent = false;                             // no answer at all
    std::optional<bool> expected;
};
void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

class KdeShortcutRegistryTest : public ::testing::TestWithParam<Answer> {
protected:
    // The registry on its thread until the test ends; what it was asked lands in asked.
    void serveRegistry(const Answer& answer) {
        std::promise<void> ready;
        registry = std::async(std::launch::async, [this, answer, &ready] {
            auto bus = dbus::Bus::open(daemon.address());
            if (!bus || !bus->requestName("org.kde.kglobalaccel")) return ready.set_value();
            bus->exportObject("/kglobalaccel", [&](const dbus::Message& call) {
                if (!call.isMethodCall("org.kde.KGlobalAccel", "shortcut")) return false;
                asked = call.reader().strings();
                if (answer.silent) return true;
                if (!answer.keys) {
                    bus->send(call.error("org.freedesktop.DBus.Error.Failed", "no such action"));
                    return true;
                }
                dbus::Message reply = call.methodReturn();
                {
                    dbus::Writer args = reply.writer();
                    dbus::Writer list = args.array("i");
                    for (std::int32_t key : *answer.keys) list.int32(key);
                }
                bus->send(reply);
                return true;
            });
            ready.set_value();
            dbus::testing::serveUntil({bus.get()}, [&] { return stopping.load(); }, 60000, {stop});
        });
        ready.get_future().wait();
    }
    // What the registry was asked, once its thread has ended.
    std::vector<std::string> stopRegistry() {
        stopping = true;
        const std::uint64_t one = 1;
        (void)!write(stop, &one, sizeof one);
        if (registry.valid()) registry.wait();
        return asked;
    }
    void TearDown() override {
        stopRegistry();
        close(stop);
    }

    dbus::testing::SessionBus daemon;
    std::unique_ptr<dbus::Bus> launcher = dbus::Bus::open(daemon.address());
    int stop = eventfd(0, EFD_CLOEXEC);
    std::atomic<bool> stopping = false;
    std::future<void> registry;
    std::vector<std::string> asked;
};

TEST_P(KdeShortcutRegistryTest, TheAnswerTellsWhetherTheShortcutHasAKey) {
    serveRegistry(GetParam());
    EXPECT_EQ(kdeShortcutHasKey(*launcher, "harnolt_hotkey_1124", "hotkey-1124"), GetParam().expected);
    const std::vector<std::string> id{"harnolt_hotkey_1124", "hotkey-1124", "", ""};
    EXPECT_EQ(stopRegistry(), id) << "the registry was asked for another shortcut";
}

constexpr std::int32_t kQtCtrlF12 = 0x04000000 | 0x0100003b;

INSTANTIATE_TEST_SUITE_P(
    Answers, KdeShortcutRegistryTest,
    ::testing::Values(Answer{"NoKey", std::vector<std::int32_t>{0}, false, false},
                      Answer{"AKey", std::vector<std::int32_t>{kQtCtrlF12}, false, true},
                      Answer{"AKeyAfterNone", std::vector<std::int32_t>{0, kQtCtrlF12}, false, true},
                      Answer{"AnUnknownShortcut", std::vector<std::int32_t>{}, false, std::nullopt},
                      Answer{"AnError", std::nullopt, false, std::nullopt},
                      // Past the bound: the display waits no longer for a stuck registry.
                      Answer{"NoAnswer", std::vector<std::int32_t>{}, true, std::nullopt}),
    [](const ::testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

// A desktop without KDE: nothing is asked, and nothing is started to answer.
TEST(KdeShortcutRegistryAbsentTest, NoRegistryOnTheBusIsNoAnswer) {
    dbus::testing::SessionBus daemon;
    auto launcher = dbus::Bus::open(daemon.address());
    ASSERT_TRUE(launcher);
    EXPECT_EQ(kdeShortcutHasKey(*launcher, "harnolt_hotkey_1124", "hotkey-1124"), std::nullopt);
}

}  // namespace
}  // namespace host::portal
