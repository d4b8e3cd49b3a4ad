// The session's handles of its resources (resources.cpp): HRSRC and HGLOBAL values, one of each
// per entry and stable for the session, as the real ones point into the mapped image.
#pragma once

#include <cstdint>
#include <map>

namespace win32 {

struct ResourceEntry;

struct ResourceHandles {
    std::map<const ResourceEntry*, std::uint32_t> infoOf, dataOf;
    std::map<std::uint32_t, const ResourceEntry*> byInfo, byData;
};

}  // namespace win32
