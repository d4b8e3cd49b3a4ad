/*
 * Takes a process's state, memory, context switches and descriptors from /proc, read afresh on
 * each call. One parser of the stat line serves both the zombie count and the liveness test, and
 * one reader of status fields serves the memory figures and the per-thread sum.
 */
#include "process_stats.h"

#include <poll.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bench {
namespace {

// "pid (comm) state ppid ...": comm may hold spaces, so the fields are read after its ')'.
bool stateAndParent(const std::string& pid, char& state, pid_t& parent) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text;
    if (!std::getline(in, text) || text.rfind(')') == std::string::npos) return false;
    std::istringstream(text.substr(text.rfind(')') + 1)) >> state >> parent;
    return true;
}

int zombieChildren(pid_t parent) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        char state = 0;
        pid_t ppid = 0;
        // The walk also meets entries that are no process, such as /proc/meminfo; these yield no
        // stat line and are passed over.
        if (stateAndParent(entry.path().filename().string(), state, ppid) && state == 'Z' && ppid == parent) ++count;
    }
    return count;
}

}  // namespace

std::optional<long> statusField(const std::string& pid, const std::string& field) {
    std::ifstream in("/proc/" + pid + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    return std::nullopt;
}

std::optional<long> residentKiB(pid_t pid) { return statusField(std::to_string(pid), "VmRSS"); }
std::optional<long> peakResidentKiB(pid_t pid) { return statusField(std::to_string(pid), "VmHWM"); }

std::optional<long> voluntarySwitches(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    long total = 0;
    // A thread that ends between the listing and the read adds 0.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error))
        total += statusField(std::to_string(pid) + "/task/" + task.path().filename().string(), "voluntary_ctxt_switches")
                     .value_or(0);
    if (error) return std::nullopt;
    return total;
}

std::optional<long> descriptorCount(pid_t pid) {
    std::error_code error;
    long count = 0;
    // increment(error) reports a failure in mid-walk through error, where ++ would throw; the
    // partial count is then dropped.
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    if (error) return std::nullopt;
    return count;
}

int lastingZombies(pid_t parent) {
    // Nothing to wait on: a zombie's reaping sends no event to a stranger.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // Holds the latest scan's count; the first 0 ends the wait early.
    int count = 0;
    while ((count = zombieChildren(parent)) && std::chrono::steady_clock::now() < end) poll(nullptr, 0, 50);
    return count;
}

// A zombie still has its stat line, so finding one is not enough: the state must be checked too.
bool alive(pid_t pid) {
    char state = 0;
    pid_t parent = 0;
    return stateAndParent(std::to_string(pid), state, parent) && state != 'Z';
}

}  // namespace bench
