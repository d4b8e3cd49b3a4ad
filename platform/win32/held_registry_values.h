// Registry values held for a moment: while a HeldRegistryValues lives, RegQueryValueExA reads
// each value from its hive once, and a query of the same key and name again (its size, then its
// data) is answered from that read. The answers agree with each other, and the hive's lock is
// taken once. Any change the session makes to the registry lets go of what was held.
//
// Not a Win32 call: the class libraries hold a value across the queries of one read of theirs.
#pragma once

namespace win32 {

class HeldRegistryValues {
public:
    HeldRegistryValues();
    ~HeldRegistryValues();
    HeldRegistryValues(const HeldRegistryValues&) = delete;
    HeldRegistryValues& operator=(const HeldRegistryValues&) = delete;
};

}  // namespace win32
