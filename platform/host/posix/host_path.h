// Windows paths to host paths and back, inside a prefix: C: is the prefix's drive_c/, Z: is the
// host's root.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::posix {

// The host path a Windows path names, whether or not it exists. After the Windows rules resolve
// separators, "." and "..", each component is matched exactly, else without regard to case
// against the folder's entries (the first in byte order when several match), else kept as
// written. Nothing for another drive, a UNC or device path, or a relative path.
std::optional<std::string> hostPathOf(const std::string& prefix, std::string_view windowsPath);

// The Windows path of an absolute host path: under the prefix's drive_c/ on C:, elsewhere on Z:.
std::string windowsPathOf(const std::string& prefix, std::string_view hostPath);

}  // namespace host::posix
