// Whose a connection on the bus is: the one rule for every peer of ours. A method call to an
// object we export, and the owner of a well-known name we trust (the portal, the watcher), count
// only from a connection of the user who runs this program; any other user's calls are answered
// AccessDenied, and the first refusal of each user is logged.
//
// The bus daemon knows whose a connection is (GetConnectionUnixUser). It is asked from the wait,
// never blocking, once per unique name (a bus never gives one twice), and what waits for the
// answer meanwhile (calls from that connection, in their order) goes on when it comes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/dbus/protocol_names.h"
#include "host/dbus/message.h"

namespace host::dbus {

// One per connection (Bus::peers()), talking through it: a call whose reply comes later from the
// wait, and a message sent.
class PeerCheck {
public:
    using Call = std::function<void(Message call, std::function<void(const Message& reply)> onReply)>;
    using Send = std::function<void(Message message)>;
    PeerCheck(Call call, Send send);
    ~PeerCheck();
    PeerCheck(const PeerCheck&) = delete;
    PeerCheck& operator=(const PeerCheck&) = delete;

    // The user of the connection of this unique name, to `then` (at once when known); nullopt
    // when the daemon cannot say (the connection is gone).
    using UserHandler = std::function<void(std::optional<uid_t> user)>;
    void userOf(const std::string& uniqueName, UserHandler then);
    // True to `then` when that connection is of `user`.
    void isOf(const std::string& uniqueName, uid_t user, std::function<void(bool)> then);
    // Runs `admitted` once the call's sender is known to be of `user`; answers any other caller
    // AccessDenied.
    void admit(const Message& call, uid_t user, std::function<void()> admitted);

    // Where refusals are told (stderr by default), and the program's name they carry.
    using Log = std::function<void(const std::string& line)>;
    void setLog(Log log) { log_ = std::move(log); }
    void setProgramName(std::string name) { programName_ = std::move(name); }
    static constexpr const char* kAccessDenied = names::kErrorAccessDenied;

private:
    struct Peer {
        bool known = false;
        std::optional<uid_t> user;
        std::vector<UserHandler> waiting;
    };
    void answered(const std::string& uniqueName, std::optional<uid_t> user);
    void refuse(const Message& call, std::optional<uid_t> user);

    Call call_;
    Send send_;
    std::map<std::string, Peer> peers_;
    std::set<uid_t> refusedLogged_;
    bool unknownLogged_ = false;
    Log log_;
    std::string programName_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for answers that come after the end
};

}  // namespace host::dbus
