// Global hot keys through the desktop's GlobalShortcuts portal, where a compositor (Wayland)
// lets no X client grab a key for the whole desktop. Start reading here.
//
// Each hot key gets a session of its own, made with a session_handle_token that stays the same
// from run to run (the program's name and the key's identifier), so a desktop that keeps the
// user's own choice of trigger per session finds it again. The shortcut goes in CreateSession's
// `shortcuts` option (where some portals read it), then in BindShortcuts unless CreateSession's
// answer lists it bound already (KDE Plasma 5.27, whose BindShortcuts opens its settings). A
// registration waits for the portal's answers, serving only the bus meanwhile, as an X grab
// waits for the server's; the portal's Activated signal then comes, from the program's loop, as
// the key handed to onPress. Signals count only from the portal's own connection. A portal that
// restarts is asked again for every key held, with the same tokens, answer by answer from the
// wait (never a wait inside it). KDE's portal answers a shortcut bound whose keys another holds:
// kglobalaccel, asked after the bind, tells, and the log says what the user can do.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/dbus/bus.h"
#include "host/display.h"

namespace host::portal {

// "CTRL+F12": a hot key as a shortcut trigger; empty for a key the text cannot name.
std::string shortcutTrigger(unsigned modifiers, unsigned vk);

class GlobalShortcuts {
public:
    using PressHandler = std::function<void(const HotKey& key)>;
    // nullptr, with the reason in *why, when no portal on the bus offers GlobalShortcuts, or the
    // one there is not a program of `user` (whose the portal's name is, the bus daemon says).
    static std::unique_ptr<GlobalShortcuts> open(dbus::Bus& bus, std::string programName, PressHandler onPress,
                                                 std::string* why = nullptr, uid_t user = getuid());
    ~GlobalShortcuts();
    GlobalShortcuts(const GlobalShortcuts&) = delete;
    GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

    // True when the portal bound the shortcut within kPromptMillis; false (with the portal's
    // reason in *why) when it refused it, did not answer yet, or this program holds the
    // combination already. A portal that has not answered by then (*pending) may still: its
    // answer comes to `late` from the wait, and a key it binds then works from then on.
    using LateAnswer = std::function<void(bool bound, const std::string& why)>;
    bool bind(const HotKey& key, std::string* why = nullptr, LateAnswer late = {}, bool* pending = nullptr);
    void release(WindowId window, int id);

    // How long a registration waits for the portal's answers before the program goes on
    // without them (they are still taken when they come), and how long the portal may take to
    // answer a call at all (it may ask the user).
    static constexpr int kPromptMillis = 2000;
    static constexpr int kAnswerMillis = 30000;

private:
    struct Session {
        HotKey key;
        std::string handle;  // the session's object path; empty while a restarted portal binds it again
        std::string shortcutId;
    };
    using Answered = std::function<void(unsigned code, const dbus::Message& response)>;
    using Refused = std::function<void(const std::string& why)>;
    GlobalShortcuts(dbus::Bus& bus, std::string programName, std::string portalOwner, PressHandler onPress, uid_t user);
    std::string nextToken();
    std::string requestPath(const std::string& token) const;
    std::string descriptionOf(const HotKey& key) const;
    std::string sessionTokenOf(const HotKey& key) const;
    void tellWhenKeyless(const HotKey& key);
    dbus::Message createSessionCall(const HotKey& key, const std::string& token) const;
    dbus::Message bindShortcutsCall(const std::string& session, const HotKey& key, const std::string& token) const;
    static bool boundAsAsked(unsigned code, const dbus::Message& bound, const HotKey& key, std::string* why);
    // The key's session made and its shortcut bound, answer by answer from the wait: the
    // session's handle to `done`, or empty with the reason.
    using Established = std::function<void(const std::string& session, const std::string& why)>;
    void establish(const HotKey& key, Established done);
    bool pendingFor(const HotKey& key) const;
    // Sends the call; its request's Response comes to answered later, from the wait, or the
    // portal's refusal of the call itself to refused (nothing, when the portal never answers).
    void ask(dbus::Message call, const std::string& token, Answered answered, Refused refused);
    void closeSession(const std::string& handle);
    void activated(const dbus::Message& signal);
    void portalChanged(const std::string& newOwner);
    void rebind(const HotKey& key);
    void adopt(const HotKey& key, const std::string& session);

    dbus::Bus& bus_;
    std::string programName_;
    std::string portalOwner_;  // the unique name of the portal's connection, once known to be of user_
    uid_t user_;
    PressHandler onPress_;
    std::vector<Session> sessions_;
    std::vector<HotKey> pending_;  // keys whose first binding the portal has not answered yet
    std::set<int> pendingAnswers_;  // subscriptions of asks still waiting for their Response
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for replies that come after the end
    int activatedSubscription_ = 0;
    int ownerWatch_ = 0;
    unsigned nextToken_ = 0;
};

}  // namespace host::portal
