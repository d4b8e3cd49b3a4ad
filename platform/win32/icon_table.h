// The session's icons (icons.cpp): what each HICON stands for, and the handle LoadIconA gave
// each icon group and system picture, so loading one twice gives the same handle.
#pragma once

#include <cstdint>
#include <map>

#include "host/display.h"
#include "win32/resource_module.h"

namespace win32 {

struct Icon {
    const ResourceEntry* group = nullptr;  // a program's icon group, or
    std::uint16_t systemId = 0;            // one of the IDI_ pictures
    std::map<int, host::Image> images;     // by RT_ICON id, or by size for system icons
};

struct IconTable {
    std::map<std::uint32_t, Icon> icons;
    std::map<const ResourceEntry*, std::uint32_t> byGroup;
    std::map<std::uint16_t, std::uint32_t> bySystemId;
};

}  // namespace win32
