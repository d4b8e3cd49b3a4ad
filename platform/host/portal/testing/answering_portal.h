// A stand-in owner of the desktop portal's name, of our own and without the real frontend: it
// answers every GlobalShortcuts request at once with the Response its user makes, whatever its
// types, and sends what it is given from the portal's connection. It serves its connection on a
// thread of its own: the code under test waits for its answers in the caller's thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/dbus/protocol_names.h"
#include "host/dbus/bus.h"

namespace host::portal::testing {

class AnsweringPortal {
public:
    // The Response to a request of this method (CreateSession, BindShortcuts), for its path.
    using Answer = std::function<dbus::Message(const std::string& requestPath, const std::string& member)>;
    static constexpr const char* kPath = dbus::names::kPortalPath;

    // Connects and takes the portal's name; throws when it cannot.
    explicit AnsweringPortal(const std::string& busAddress);
    ~AnsweringPortal();
    AnsweringPortal(const AnsweringPortal&) = delete;
    AnsweringPortal& operator=(const AnsweringPortal&) = delete;

    void answerWith(Answer answer);
    // Runs on the portal's thread, from its wait, in order.
    void run(std::function<void(dbus::Bus&)> command);
    // The name goes and comes back, as when the portal restarts.
    void restart();
    // A Response signal for the path, its body left to write.
    static dbus::Message response(const std::string& requestPath);
    // The body of a Response that binds the key of identifier 1124 (Ctrl+F12) as asked.
    static dbus::Message granted(const std::string& requestPath, const std::string& member);

private:
    bool runPending();
    bool handle(const dbus::Message& call);

    int wake_;
    std::unique_ptr<dbus::Bus> bus_;
    std::mutex mutex_;
    Answer answer_ = granted;
    std::vector<std::function<void(dbus::Bus&)>> commands_;
    bool stop_ = false;  // only the portal's thread touches it
    std::thread thread_;
};

}  // namespace host::portal::testing
