// The registry keys a session holds open (registry.cpp): what each HKEY stands for.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "host/machine.h"
#include "win32api/types.h"

namespace win32 {

// A key as a handle names it: the hive, the path inside it and the rights it was opened with.
// A handle names the path, so a key deleted under it makes the handle answer ERROR_KEY_DELETED.
struct KeyRef {
    host::Hive hive = host::Hive::LocalMachine;
    std::string path;
    REGSAM access = 0;
    bool predefined = false;
};

struct RegistryHandles {
    std::map<std::uint32_t, KeyRef> open;
};

}  // namespace win32
