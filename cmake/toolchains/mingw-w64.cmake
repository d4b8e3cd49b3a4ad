# What both mingw-w64 toolchains share; each names its HARNOLT_MINGW_TRIPLE first. The compilers,
# headers and libraries are Debian's (g++-mingw-w64-*), used from where they are installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${HARNOLT_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${HARNOLT_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${HARNOLT_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${HARNOLT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
