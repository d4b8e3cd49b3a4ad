// What tests ask of the session's kernel objects, which no program can see.
#pragma once

#include <cstddef>

namespace win32 {
// Kernel handles that are open in the session (process and thread handles).
std::size_t openKernelHandleCount();
}
