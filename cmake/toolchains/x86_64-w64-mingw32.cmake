# 64-bit Windows programs (PE32+): the build that runs under Wine on these machines, whose
# kernels refuse 32-bit executables.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(HARNOLT_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
