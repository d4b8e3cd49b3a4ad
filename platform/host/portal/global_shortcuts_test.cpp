// The GlobalShortcuts client against the real portal frontend, with a stand-in backend behind it,
// on a private bus.
#include "host/portal/global_shortcuts.h"

#include <gtest/gtest.h>

#include <optional>

#include "host/dbus/bus.h"
#include "host/dbus/testing/session_bus.h"
#include "host/portal/testing/stand_in_portal.h"

namespace host::portal {
namespace {

using dbus::testing::serveUntil;
using testing::StandInPortal;

// In shortcutTrigger's range: 0x7B - 0x70 + 1 = 12.
constexpr unsigned kF12 = 0x7B;
// Window 7, id 1124, so the shortcut id is "hotkey-1124" and the session token ends in
// "_hotkey_1124".
const HotKey kCtrlF12{7, 1124, ModControl, kF12};

// The size is compared first, because the unsigned subtraction would wrap for a text shorter than
// the tail.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Each test starts with a bus of its own, a portal on it and a marker key already bound. The
// marker's session is therefore at index 0 of portal.sessions(), and the first key a test binds is
// at index 1.
class GlobalShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        client = dbus::Bus::open(bus.address());
        ASSERT_TRUE(client);
        std::string why;
        shortcuts = GlobalShortcuts::open(*client, "harnolt", [this](const HotKey& key) { presses.push_back(key); }, &why);
        ASSERT_TRUE(shortcuts) << why << "\n" << portal.frontendLog();
        ASSERT_TRUE(shortcuts->bind(kMarker, &why)) << why;
        // The marker was bound a moment ago, so its session is the last in the list.
        markerSession = portal.sessions().back().handle;
    }
    // Presses the shortcut, then a marker shortcut bound for the purpose: whatever the first press
    // makes has come once the marker's press has.
    std::vector<HotKey> pressAndSee(const std::string& session, const std::string& shortcut) {
        presses.clear();
        portal.activate(session, shortcut);
        portal.activate(markerSession, "hotkey-99");
        // The bus keeps the order of messages from one sender, so once the marker is the last
        // press, the earlier activation has either produced its press or never will.
        EXPECT_TRUE(serveUntil({client.get()}, [&] { return !presses.empty() && presses.back() == kMarker; }))
            << portal.frontendLog();
        // Drops the marker and returns what came before it. The test for empty covers a wait that
        // ran out, where stepping back from end would be undefined.
        std::vector<HotKey> seen(presses.begin(), presses.end() - (presses.empty() ? 0 : 1));
        return seen;
    }

    // Key 0x7A is F11 and the id is 99: both differ from kCtrlF12, as bind would refuse a match in
    // either.
    const HotKey kMarker{7, 99, ModControl, 0x7A};
    // Declaration order matters: members are destroyed in reverse, so shortcuts goes before the
    // client it refers to, and both go before the bus.
    dbus::testing::SessionBus bus;
    StandInPortal portal{bus.address()};
    std::unique_ptr<dbus::Bus> client;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::vector<HotKey> presses;
    std::string markerSession;
};

TEST_F(GlobalShortcutsTest, ABoundKeyComesBackAsItWasRegisteredOnEveryActivation) {
    std::string why;
    ASSERT_TRUE(shortcuts->bind(kCtrlF12, &why)) << why;
    const auto sessions = portal.sessions();
    ASSERT_EQ(sessions.size(), 2u);  // the marker's, then this one's
    const StandInPortal::Session& session = sessions[1];
    EXPECT_TRUE(endsWith(session.handle, "/harnolt_hotkey_1124")) << session.handle << ": the token stays the same run after run";
    for (const auto& list : {session.created, session.bound}) {
        ASSERT_EQ(list.size(), 1u) << "the shortcut goes with CreateSession and with BindShortcuts";
        EXPECT_EQ(list[0].id, "hotkey-1124");
        EXPECT_EQ(list[0].trigger, "CTRL+F12");
        EXPECT_EQ(list[0].description, "harnolt: Ctrl+F12");
    }
    EXPECT_EQ(pressAndSee(session.handle, "hotkey-1124"), std::vector<HotKey>{kCtrlF12});
    EXPECT_EQ(pressAndSee(session.handle, "hotkey-1124"), std::vector<HotKey>{kCtrlF12}) << "every press counts";
    // The session is right and only the id is unknown, which shows that activated does not match
    // by session alone.
    EXPECT_TRUE(pressAndSee(session.handle, "hotkey-5").empty()) << "a shortcut nobody bound";
}

TEST_F(GlobalShortcutsTest, ARefusedShortcutIsARefusedRegistrationThatLeavesNothingBehind) {
    // The second case answers with code 0 but an empty list, so it reaches the part of
    // boundAsAsked that looks for the id.
    const std::pair<StandInPortal::Answer, const char*> refusals[] = {
        {StandInPortal::Answer::Refuse, "the portal refused it (response 2)"},
        {StandInPortal::Answer::BindNothing, "the portal bound it to nothing"},
    };
    // Both rounds use the same client and key: had the first failure left an entry behind, the
    // second would fail with "held by this program already" instead.
    for (const auto& [answer, reason] : refusals) {
        SCOPED_TRACE(reason);
        portal.answerBindWith(answer);
        std::string why;
        EXPECT_FALSE(shortcuts->bind(kCtrlF12, &why));
        EXPECT_EQ(why, reason);
        const std::string handle = portal.sessions().back().handle;
        // Waits because Close is sent without awaiting a reply, so the portal may handle it after
        // bind has returned.
        EXPECT_TRUE(portal.waitFor([&](const auto& sessions) { return sessions.back().closed; }))
            << "the refused session is closed";
        EXPECT_TRUE(pressAndSee(handle, "hotkey-1124").empty());
    }
    // A third try with the same key now succeeds, so neither refusal left it held.
    portal.answerBindWith(StandInPortal::Answer::Bind);
    std::string why;
    EXPECT_TRUE(shortcuts->bind(kCtrlF12, &why)) << why;
}

TEST_F(GlobalShortcutsTest, AReleasedKeyClosesItsSessionAndIsFreeAgain) {
    ASSERT_TRUE(shortcuts->bind(kCtrlF12));
    std::string why;
    // Window and id both differ from kCtrlF12, so only the combination can cause the refusal.
    EXPECT_FALSE(shortcuts->bind({8, 1, ModControl, kF12}, &why)) << "the same combination twice";
    EXPECT_EQ(why, "held by this program already");
    // The marker's session and the first key's; a third would mean that CreateSession was sent.
    EXPECT_EQ(portal.sessions().size(), 2u) << "refused without asking the portal";

    const std::string handle = portal.sessions()[1].handle;
    shortcuts->release(kCtrlF12.window, kCtrlF12.id);
    EXPECT_TRUE(portal.waitFor([](const auto& sessions) { return sessions[1].closed; }));
    EXPECT_TRUE(pressAndSee(handle, "hotkey-1124").empty());
    EXPECT_TRUE(shortcuts->bind(kCtrlF12, &why)) << why;
}

// The frontend restarts (an update, a crash) and its sessions go with it: every key held is bound
// again with the same session token, from the client's own wait, and presses come again.
TEST_F(GlobalShortcutsTest, AfterThePortalRestartsEveryKeyIsBoundAgainWithTheSameToken) {
    ASSERT_TRUE(shortcuts->bind(kCtrlF12));
    const std::string before = portal.sessions()[1].handle;
    portal.restartFrontend();
    const auto boundAgain = [&](const std::string& id) -> std::optional<StandInPortal::Session> {
        const auto sessions = portal.sessions();
        for (std::size_t i = 2; i < sessions.size(); ++i)
            if (!sessions[i].bound.empty() && sessions[i].bound[0].id == id) return sessions[i];
        return std::nullopt;
    };
    // No test code calls bind here: serving the client's connection delivers the owner change, and
    // each later step follows from an answer.
    ASSERT_TRUE(serveUntil({client.get()}, [&] { return boundAgain("hotkey-1124") && boundAgain("hotkey-99"); }))
        << portal.frontendLog();
    const StandInPortal::Session again = *boundAgain("hotkey-1124");
    EXPECT_EQ(again.handle, before) << "the same token, so the desktop finds the user's trigger again";
    for (const auto& list : {again.created, again.bound}) {
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].trigger, "CTRL+F12");
    }
    markerSession = boundAgain("hotkey-99")->handle;
    EXPECT_EQ(pressAndSee(again.handle, "hotkey-1124"), std::vector<HotKey>{kCtrlF12}) << portal.frontendLog();
    // Two sessions from before the restart and two after it; more would mean that a key was asked
    // for twice.
    EXPECT_EQ(portal.sessions().size(), 4u) << "each key once";
}

// KDE Plasma 5.27 binds from CreateSession's own list and answers with it; its BindShortcuts would
// open the desktop's settings at every start, so it is not called, at start nor after a restart.
TEST_F(GlobalShortcutsTest, APortalThatBindsAtCreationIsNotAskedToBindAgain) {
    // Set after SetUp, so the marker was still bound through BindShortcuts.
    portal.bindAtCreation(true);
    std::string why;
    ASSERT_TRUE(shortcuts->bind(kCtrlF12, &why)) << why;
    ASSERT_EQ(portal.sessions().size(), 2u);
    const StandInPortal::Session session = portal.sessions()[1];
    ASSERT_EQ(session.created.size(), 1u);
    EXPECT_TRUE(session.bound.empty()) << "BindShortcuts was called";
    EXPECT_EQ(pressAndSee(session.handle, "hotkey-1124"), std::vector<HotKey>{kCtrlF12});

    portal.restartFrontend();
    // A bound list never fills for this key, so the count tells when both have been asked for
    // again: two old sessions and two new.
    ASSERT_TRUE(serveUntil({client.get()}, [&] { return portal.sessions().size() == 4; })) << portal.frontendLog();
    EXPECT_EQ(pressAndSee(session.handle, "hotkey-1124"), std::vector<HotKey>{kCtrlF12}) << portal.frontendLog();
    // The marker is excepted because its first session was bound the other way.
    for (const StandInPortal::Session& s : portal.sessions()) EXPECT_TRUE(s.bound.empty() || s.handle == markerSession);
}

// Any client on the bus can send a signal to us; only the portal's count.
TEST_F(GlobalShortcutsTest, AnActivatedSignalFromAnotherConnectionIsIgnored) {
    ASSERT_TRUE(shortcuts->bind(kCtrlF12));
    auto forger = dbus::Bus::open(bus.address());
    ASSERT_TRUE(forger);
    dbus::Message forged =
        dbus::Message::signal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.GlobalShortcuts", "Activated");
    // Addressed to the client directly, so the signal reaches it without depending on its
    // subscriptions.
    dbus_message_set_destination(forged.get(), client->uniqueName().c_str());
    const std::string session = portal.sessions()[1].handle;
    const char* path = session.c_str();
    const char* id = "hotkey-1124";
    const dbus_uint64_t timestamp = 0;
    dbus_message_append_args(forged.get(), DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_STRING, &id, DBUS_TYPE_UINT64,
                             &timestamp, DBUS_TYPE_INVALID);
    // The empty options complete the signal's arguments, so its form gives no ground for dropping
    // it and only the sender differs.
    forged.writer().array("{sv}");
    forger->send(forged);
    forger->flush();
    // No key has this id, so the portal's activation yields no press. A press seen before the
    // marker could only come from the forged signal, which was sent first.
    EXPECT_TRUE(pressAndSee(session, "hotkey-99-unbound").empty());
}

// The bus starts the frontend where its service file is installed; with no backend for global
// shortcuts (GNOME 43's case) it offers none.
// A portal that keeps the program waiting holds it up a moment only; its late answer is taken.
TEST_F(GlobalShortcutsTest, APortalThatDoesNotAnswerAtOnceHoldsNothingUpAndItsLateAnswerIsTaken) {
    portal.answerBindWith(StandInPortal::Answer::Hold);
    std::vector<std::pair<bool, std::string>> late;
    std::string why;
    bool pending = false;
    const dbus::Millis before = dbus::monotonicMillis();
    EXPECT_FALSE(shortcuts->bind(kCtrlF12, &why, [&](bool bound, const std::string& w) { late.emplace_back(bound, w); },
                                 &pending));
    EXPECT_LT(dbus::monotonicMillis() - before, GlobalShortcuts::kPromptMillis + 1000);
    EXPECT_TRUE(pending);
    EXPECT_EQ(why, "the portal did not answer within 2 s");
    EXPECT_TRUE(late.empty());

    portal.answerHeld();
    ASSERT_TRUE(serveUntil({client.get()}, [&] { return !late.empty(); })) << portal.frontendLog();
    EXPECT_EQ(late, (std::vector<std::pair<bool, std::string>>{{true, ""}}));
    EXPECT_EQ(pressAndSee(portal.sessions().back().handle, "hotkey-1124"), std::vector<HotKey>{kCtrlF12});
    portal.answerBindWith(StandInPortal::Answer::Bind);
    EXPECT_FALSE(shortcuts->bind(kCtrlF12, &why)) << "bound once, as any other";
}

TEST_F(GlobalShortcutsTest, APortalOfAnotherUserIsNotTrusted) {
    std::string why;
    EXPECT_FALSE(GlobalShortcuts::open(*client, "harnolt", [](const HotKey&) {}, &why, getuid() + 1));
    EXPECT_EQ(why, "the program that owns the desktop portal's name runs as another user");
}

// The bus starts the frontend where its service file is installed; with no backend for global
// shortcuts (GNOME 43's case) it offers none.
TEST(GlobalShortcutsWithoutPortal, OpeningSaysThereIsNone) {
    dbus::testing::SessionBus bus;
    auto client = dbus::Bus::open(bus.address());
    ASSERT_TRUE(client);
    std::string why;
    EXPECT_FALSE(GlobalShortcuts::open(*client, "harnolt", [](const HotKey&) {}, &why));
    // Which message comes depends on whether the machine has a portal installed for the bus to
    // start, so either is accepted. A find result of 0 means that the text begins with it.
    EXPECT_TRUE(why.find("no desktop portal on the session bus") == 0 ||
                why.find("the desktop portal offers no global shortcuts") == 0)
        << why;
}

}  // namespace
}  // namespace host::portal
