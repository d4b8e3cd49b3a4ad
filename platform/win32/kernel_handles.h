// What tests ask of the session's kernel objects, which no program can see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "win32/kernel_objects.h"
#include "win32api/process_records.h"

namespace win32 {
// Kernel handles that are open in the session (process and thread handles).
std::size_t openKernelHandleCount();

// The records of the session's last CreateProcessA that reached the machine, copied as the
// program filled them in (null pointers as no record). Only the last call's are kept, so a
// resident program's session does not grow with each start.
struct ProcessRecords {
    std::optional<SECURITY_ATTRIBUTES> processAttributes;
    std::optional<SECURITY_ATTRIBUTES> threadAttributes;
    STARTUPINFOA startupInfo{};
};
std::optional<ProcessRecords> lastProcessRecords();

// Process and thread handles of the started programs, and access tokens (process.cpp), the
// session's. Closing one does not touch the program.
struct KernelHandles {
    std::map<std::uint32_t, KernelHandle> handles;
    std::optional<ProcessRecords> lastRecords;
};
}
