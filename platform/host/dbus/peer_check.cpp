#include "host/dbus/protocol_names.h"
#include "host/dbus/peer_check.h"

#include <errno.h>

#include <cstdio>
#include <utility>


namespace host::dbus {
namespace {

// Answers kept at most: connections come and go, and a gone one is never asked of again.
constexpr std::size_t kKeptPeers = 256;

}  // namespace

PeerCheck::PeerCheck(Call call, Send send)
    : call_(std::move(call)), send_(std::move(send)), programName_(program_invocation_short_name) {}

PeerCheck::~PeerCheck() { *alive_ = false; }

void PeerCheck::userOf(const std::string& uniqueName, UserHandler then) {
    if (uniqueName.empty()) return then(std::nullopt);
    auto found = peers_.find(uniqueName);
    if (found != peers_.end() && found->second.known) return then(found->second.user);
    if (found != peers_.end()) return found->second.waiting.push_back(std::move(then));
    if (peers_.size() >= kKeptPeers) std::erase_if(peers_, [](const auto& p) { return p.second.known; });
    peers_[uniqueName].waiting.push_back(std::move(then));
    Message ask = Message::methodCall(names::kBus, names::kBusPath, names::kBus, "GetConnectionUnixUser");
    ask.writer().string(uniqueName);
    call_(std::move(ask), [this, alive = alive_, uniqueName](const Message& reply) {
        if (!*alive) return;
        std::optional<uid_t> user;
        if (reply && !reply.isError()) {
            Reader r = reply.reader();
            const std::uint32_t uid = r.uint32();
            if (!r.failed()) user = uid_t(uid);
        }
        answered(uniqueName, user);
    });
}

void PeerCheck::answered(const std::string& uniqueName, std::optional<uid_t> user) {
    Peer& peer = peers_[uniqueName];
    peer.known = true;
    peer.user = user;
    // What waited may ask again (of this or another peer): run it from a list of its own.
    const std::vector<UserHandler> waiting = std::exchange(peer.waiting, {});
    for (const UserHandler& then : waiting) then(user);
}

void PeerCheck::isOf(const std::string& uniqueName, uid_t user, std::function<void(bool)> then) {
    userOf(uniqueName, [user, then = std::move(then)](std::optional<uid_t> whose) { then(whose == user); });
}

void PeerCheck::admit(const Message& call, uid_t user, std::function<void()> admitted) {
    userOf(call.sender(), [this, call, user, admitted = std::move(admitted)](std::optional<uid_t> whose) {
        if (whose == user) return admitted();
        refuse(call, whose);
    });
}

void PeerCheck::refuse(const Message& call, std::optional<uid_t> user) {
    if (!call.noReplyExpected())
        send_(call.error(kAccessDenied, "only the user who runs " + programName_ + " may call it"));
    // Once per user: a peer that calls again and again, or from new connections, fills no log.
    const bool first = user ? refusedLogged_.insert(*user).second : !std::exchange(unknownLogged_, true);
    if (!first) return;
    const std::string who = user ? "user " + std::to_string(*user) : "a connection the bus could not name";
    const std::string line = programName_ + ": refused " + call.interface() + "." + call.member() + " from " + who +
                             " on the session bus: only the user who runs " + programName_ +
                             " may call it (later calls of that user are refused without a word)";
    if (log_) log_(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace host::dbus
