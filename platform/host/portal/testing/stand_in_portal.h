// The real portal frontend (xdg-desktop-portal) on a test's private bus, with a stand-in
// GlobalShortcuts backend of ours behind it: a .portal file in a folder of the test's own,
// named by XDG_DESKTOP_PORTAL_DIR, for a desktop named by XDG_CURRENT_DESKTOP.
//
// The backend serves its connection on a thread of its own: the code under test waits for the
// portal's answers in the test's thread (as a program waits in its display), and the frontend
// asks the backend meanwhile. The test reads what the backend was asked, decides how it answers
// (bind, refuse, bind nothing), and presses a shortcut (Activated).
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/dbus/message.h"

namespace host::dbus {
class Bus;
}

namespace host::portal::testing {

class StandInPortal {
public:
    struct Shortcut {
        std::string id;
        std::string description;
        std::string trigger;  // preferred_trigger
    };
    struct Session {
        std::string handle;  // the session's object path, as the frontend made it
        std::string appId;
        std::vector<Shortcut> created;  // CreateSession's `shortcuts` option
        std::vector<Shortcut> bound;    // BindShortcuts' list
        bool closed = false;
    };
    // Hold: BindShortcuts is kept unanswered until answerHeld().
    enum class Answer { Bind, Refuse, BindNothing, Hold };

    // Starts the backend and the frontend on the bus at this address; throws when either fails.
    explicit StandInPortal(const std::string& busAddress);
    ~StandInPortal();
    StandInPortal(const StandInPortal&) = delete;
    StandInPortal& operator=(const StandInPortal&) = delete;

    // How the next BindShortcuts calls are answered.
    void answerBindWith(Answer answer);
    // The held BindShortcuts calls are answered now, binding what they asked.
    void answerHeld();
    // Whether the next CreateSession calls answer with their shortcuts bound already, as KDE
    // Plasma 5.27 does (its BindShortcuts then only opens its settings).
    void bindAtCreation(bool atCreation);
    // The sessions the backend has been asked for, in order.
    std::vector<Session> sessions() const;
    // Waits (at most ms) until the condition holds on the sessions.
    bool waitFor(const std::function<bool(const std::vector<Session>&)>& condition, int ms = 15000) const;
    // The frontend ends and a new one takes the portal's name (the backend stays, as a desktop's
    // does when only the frontend restarts).
    void restartFrontend();
    // The user presses the shortcut: the backend says Activated for it.
    void activate(const std::string& sessionHandle, const std::string& shortcutId);
    // What the frontend wrote, for a failure's message.
    std::string frontendLog() const;
    // The environment a program under test needs to find this portal (besides the bus address).
    static constexpr const char* kDesktop = "harnolt-test";

private:
    void serve();
    std::string startFrontend(dbus::Bus& watching);
    void stopFrontend();
    bool handle(const dbus::Message& call);
    void run(std::function<void(dbus::Bus&)> command);

    std::string folder_;
    std::string busAddress_;
    std::unique_ptr<dbus::Bus> bus_;
    pid_t frontend_ = 0;
    int wake_ = -1;  // eventfd: a command waits, or the end
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Session> sessions_;
    Answer answer_ = Answer::Bind;
    std::vector<std::pair<dbus::Message, std::vector<Shortcut>>> held_;  // the backend thread's own
    bool bindAtCreation_ = false;
    std::vector<std::function<void(dbus::Bus&)>> commands_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace host::portal::testing
