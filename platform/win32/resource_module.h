// The program's resources as the build compiled them into it (harnolt_resources), and the
// platform's own lookup in them (resources.cpp). The table is the session's; the instance
// handle names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "win32api/resources.h"

namespace win32 {

// A resource type or name as stored: a number (id != 0), or a text kept upper-cased.
struct ResourceName {
    std::uint16_t id = 0;
    const char* text = nullptr;
};

struct ResourceEntry {
    ResourceName type;
    ResourceName name;
    std::uint16_t language = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    std::span<const std::uint8_t> bytes() const { return {data, size}; }
};

// One program's resources, as harnolt_resources() generates them from what llvm-rc compiled.
struct ResourceModule {
    std::span<const ResourceEntry> entries;
};

// The lookup behind FindResourceA, for the platform's own use (dialogs, icons): not journalled.
// Names and types are as FindResourceA takes them. Prefers a language-neutral entry, then
// English (United States), then the first one.
const ResourceEntry* findResource(const ResourceModule& module, LPCSTR name, LPCSTR type);

// The bytes of a resource of the session's module, or an empty span when there is none.
std::span<const std::uint8_t> resourceBytes(LPCSTR name, LPCSTR type);

// The error for a resource the session's module lacks, as the platform tells them apart: the
// module has no resources at all (ERROR_RESOURCE_DATA_NOT_FOUND), none of the type
// (ERROR_RESOURCE_TYPE_NOT_FOUND), or none of the name (ERROR_RESOURCE_NAME_NOT_FOUND).
DWORD missingResourceError(LPCSTR type);

}  // namespace win32

// Defined by the resources compiled into each program (harnolt_resources in cmake/Resources.cmake).
const win32::ResourceModule& harnoltResources();
