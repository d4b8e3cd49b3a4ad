# 32-bit Windows programs (PE32), as the programs were written for.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(HARNOLT_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
