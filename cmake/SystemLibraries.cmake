# The system libraries the platform draws and talks to X with, as plain link targets, and how the
# two programs link: statically by default, dynamically in a Debug build.
#
# A static harnolt starts in about half the time (no dynamic loader, no relocation of a dozen
# shared libraries) and rests with fewer pages resident: the shared libraries' pages that loading
# touches (libstdc++, FreeType, fontconfig and what they pull in) would count against it although
# the idle launcher never draws text. The cost is the usual one of static programs: a library
# update needs a rebuild. Sanitizer builds cannot link statically and link dynamically instead.
# (glibc warns at the link that getaddrinfo in a static program needs its own version's shared
# libraries at run time: xcb calls it only for a display reached over TCP.)
#
# The figures static linking is for are measured on the Release build (bench/). A Debug build
# links the programs dynamically, so that a change to one file relinks them in a moment; no test
# needs them static (the end-to-end tests copy them into a prefix and run them there, as nobody
# too, and the system's shared libraries serve them there alike).
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(static_by_default OFF)
else()
  set(static_by_default ON)
endif()
option(HARNOLT_STATIC_PROGRAMS "Link harnolt and harnuninst statically" ${static_by_default})
if(HARNOLT_SANITIZE)
  set(HARNOLT_STATIC_PROGRAMS OFF CACHE BOOL "Link harnolt and harnuninst statically" FORCE)
endif()
if(HARNOLT_STATIC_PROGRAMS)
  # Lets the static link leave out every function the programs never call.
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

# harnolt_system_library(<target> <pkg-config module>...): an interface target with the modules'
# include folders and libraries; with static programs, the libraries those need in turn as well,
# named (-lfoo) so that a static link finds the archives and a dynamic one the shared libraries.
# A static link needs each archive after those that use it: pkg-config's own order is kept, each
# library at its last place (pkg_check_modules' list keeps the first, which breaks that order).
function(harnolt_system_library target)
  pkg_check_modules(${target}_pc REQUIRED ${ARGN})
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${${target}_pc_INCLUDE_DIRS})
  target_compile_options(${target} INTERFACE ${${target}_pc_CFLAGS_OTHER})
  target_link_directories(${target} INTERFACE ${${target}_pc_LIBRARY_DIRS})
  if(NOT HARNOLT_STATIC_PROGRAMS)
    target_link_libraries(${target} INTERFACE ${${target}_pc_LIBRARIES})
    return()
  endif()
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --static --libs-only-l ${ARGN}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(REVERSE flags)
  list(REMOVE_DUPLICATES flags)
  list(REVERSE flags)
  list(TRANSFORM flags REPLACE "^-l" "")
  target_link_libraries(${target} INTERFACE ${flags})
endfunction()

# harnolt_program(<target>): one of the programs a user runs.
function(harnolt_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  if(HARNOLT_STATIC_PROGRAMS)
    target_link_options(${target} PRIVATE -static -Wl,--gc-sections)
  endif()
endfunction()

# harnolt_startup_order(<target> <file>): with static programs, the functions the file names
# (bench/startup-order profiles them) are laid out first and together in the program's text. The
# kernel maps 64 KiB of a program's text around each page it touches, so start-up code spread over
# the whole text keeps most of it resident at rest; gathered, it fills a few blocks. lld reads
# such a list; without it the program links as before, with more memory resident at rest.
find_program(HARNOLT_LLD ld.lld)
function(harnolt_startup_order target file)
  if(NOT HARNOLT_STATIC_PROGRAMS)
    return()
  endif()
  if(NOT HARNOLT_LLD)
    message(STATUS "ld.lld not found: ${target} links without its start-up order (more memory resident at rest)")
    return()
  endif()
  target_link_options(${target} PRIVATE -fuse-ld=lld "LINKER:--symbol-ordering-file=${file}"
                      LINKER:--no-warn-symbol-ordering)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
endfunction()
