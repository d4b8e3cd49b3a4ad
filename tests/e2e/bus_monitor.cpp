/*
 * Answers questions about bus traffic by searching the text that dbus-monitor has written. A
 * shared scan finds header lines of one kind and member, gathers their argument lines and hands
 * the message to a visitor, which decides whether the search is over. The public queries differ
 * mainly in that visitor. Each query rereads the whole log and keeps nothing, so positions are
 * byte offsets that stay meaningful while the log grows.
 */
#include "bus_monitor.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace e2e {
namespace {

// The value of `name=` in a header line, up to the next space or semicolon.
std::string field(const std::string& line, const std::string& name) {
    // The leading space keeps a short name from matching the tail of a longer one: "serial" must
    // not be found in "reply_serial=7". The 2 added below skips that space and the equals sign. A
    // value that runs to the end of the line is returned whole.
    const std::size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return {};
    const std::size_t start = at + name.size() + 2;
    return line.substr(start, line.find_first_of(" ;", start) - start);
}

struct Found {
    std::string header;     // "method call time=... member=X"
    std::string arguments;  // the indented lines after it
    std::size_t end;        // where the message ends in the log
};

// Each message of this kind ("method call", "signal") and member after `since`, handed to
// `visit` until it answers true.
template <typename Visit>
bool anyMessage(const std::string& log, const std::string& kind, const std::string& member, std::size_t since,
                Visit visit) {
    // The newline makes the member match to its end, so a search for "Get" passes over "GetAll".
    // It also relies on member being the last field of a header.
    const std::string key = "member=" + member + "\n";
    for (std::size_t at = log.find(key, since); at != std::string::npos; at = log.find(key, at + 1)) {
        const std::size_t newline = log.rfind('\n', at);
        const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
        if (log.compare(start, kind.size() + 1, kind + " ") != 0) continue;
        // Lines that begin with a space belong to the message. If the last one has no newline yet,
        // end becomes one more than the log's size, which still stops the loop, and substr cuts
        // the excess.
        std::size_t end = at + key.size();
        while (end < log.size() && log[end] == ' ') end = std::min(log.find('\n', end), log.size()) + 1;
        const std::size_t headerEnd = at + key.size() - 1;
        if (visit(Found{log.substr(start, headerEnd - start), log.substr(headerEnd, end - headerEnd), end})) return true;
    }
    return false;
}

}  // namespace

BusMonitor::BusMonitor(const std::string& address, const std::string& log)
    : log_(log), process_({"dbus-monitor", "--address", address}, {}, log) {}

std::string BusMonitor::text() const {
    std::ifstream in(log_);
    return {std::istreambuf_iterator<char>(in), {}};
}

// NameAcquired in the log is taken as the sign that the monitor is connected, so a test should
// wait for this before causing traffic it wants to see.
bool BusMonitor::listening() const { return text().find("member=NameAcquired") != std::string::npos; }

bool BusMonitor::called(const std::string& member, const std::string& argument) const {
    return anyMessage(text(), "method call", member, 0, [&](const Found& call) {
        return argument.empty() || call.arguments.find(argument) != std::string::npos;
    });
}

bool BusMonitor::signalled(const std::string& member, const std::string& argument) const {
    return anyMessage(text(), "signal", member, 0, [&](const Found& signal) {
        return argument.empty() || signal.arguments.find(argument) != std::string::npos;
    });
}

bool BusMonitor::answered(const std::string& member, std::size_t since, const std::string& notFrom) const {
    // One copy serves both the search for the call and the search for its answer, so call.end is
    // an offset into the same text even while the file grows.
    const std::string log = text();
    return anyMessage(log, "method call", member, since, [&](const Found& call) {
        const std::string caller = field(call.header, "sender"), serial = field(call.header, "serial");
        // Answering false moves on to the next call, so a call by the excluded sender does not
        // hide a later one by somebody else.
        if (caller == notFrom) return false;
        // The answer goes back to the caller and names the call's serial (serials are the caller's).
        for (std::size_t at = call.end; at < log.size();) {
            const std::size_t end = std::min(log.find('\n', at), log.size());
            const std::string line = log.substr(at, end - at);
            if ((line.rfind("method return ", 0) == 0 || line.rfind("error ", 0) == 0) &&
                field(line, "destination") == caller && field(line, "reply_serial") == serial)
                return true;
            at = end + 1;
        }
        return false;
    });
}

std::size_t BusMonitor::find(const std::string& kind, const std::string& member, std::size_t since) const {
    std::size_t where = std::string::npos;
    // Answering true at once keeps the first match. Without a match, where stays npos.
    anyMessage(text(), kind, member, since, [&](const Found& message) {
        where = message.end;
        return true;
    });
    return where;
}

}  // namespace e2e
