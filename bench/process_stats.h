// What the benchmark and the soak run read of a process in /proc.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace bench {

// A "Name: value" field of /proc/PID/status (kB fields in KiB); none when the process is gone.
std::optional<long> statusField(const std::string& pid, const std::string& field);
std::optional<long> residentKiB(pid_t pid);
std::optional<long> peakResidentKiB(pid_t pid);
// Summed over every thread of the process.
std::optional<long> voluntarySwitches(pid_t pid);
std::optional<long> descriptorCount(pid_t pid);
// Zombie children still there after a second: one that ended a moment ago and is about to be
// reaped does not count.
int lastingZombies(pid_t parent);
bool alive(pid_t pid);

}  // namespace bench
