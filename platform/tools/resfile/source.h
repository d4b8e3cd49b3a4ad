// From the resources of a .res file to the C++ source that links them into a program.
#pragma once

#include <string>
#include <vector>

#include "res_file.h"

namespace resfile {

// A source defining `const win32::ResourceModule& <function>()` over the resources, in file order.
std::string generateSource(const std::vector<Resource>& resources, const std::string& function,
                           const std::string& scriptName);

}  // namespace resfile
