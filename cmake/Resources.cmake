# harnolt_resources(<target> <script.rc> [FUNCTION <name>] [INCLUDES <dir>...])
# Compiles a resource script with llvm-rc at build time and adds the result to the target. The
# generated source defines `const win32::ResourceModule& <name>()`, harnoltResources() unless
# FUNCTION says otherwise, which the platform's main hands to the session. Every script sees the
# platform's resource constants (platform/win32/resource_constants.h) without including them, and
# <windows.h> brings the same. The depfile names every header the script includes and every file
# it names, so a change to any of them rebuilds the resources. The steps are in
# CompileResources.cmake.
find_program(HARNOLT_CLANG NAMES clang-14 clang REQUIRED)
find_program(HARNOLT_LLVM_RC NAMES llvm-rc-14 llvm-rc REQUIRED)
set(HARNOLT_RESOURCE_DRIVER "${CMAKE_CURRENT_LIST_DIR}/CompileResources.cmake")
set(HARNOLT_RESOURCE_CONSTANTS "${PROJECT_SOURCE_DIR}/platform/win32/resource_constants.h")
set(HARNOLT_RESOURCE_SYSTEM_INCLUDE "${PROJECT_SOURCE_DIR}/platform/win32/include")

# The command that compiles a script, but for SCRIPT, INCLUDES, FUNCTION, OUTPUT and DEPFILE,
# which the caller adds before the -P that ends it; the resource tests run it too.
function(harnolt_resource_command out)
  set(${out}
      "${CMAKE_COMMAND}" "-DCLANG=${HARNOLT_CLANG}" "-DLLVM_RC=${HARNOLT_LLVM_RC}"
      "-DRESFILE=$<TARGET_FILE:resfile>" "-DCONSTANTS=${HARNOLT_RESOURCE_CONSTANTS}"
      "-DSYSTEM_INCLUDE=${HARNOLT_RESOURCE_SYSTEM_INCLUDE}"
      PARENT_SCOPE)
endfunction()

function(harnolt_resources target script)
  cmake_parse_arguments(R "" "FUNCTION" "INCLUDES" ${ARGN})
  if(NOT R_FUNCTION)
    set(R_FUNCTION harnoltResources)
  endif()
  get_filename_component(script "${script}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(stem "${script}" NAME_WE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_rc.cpp")
  set(includes)
  foreach(dir IN LISTS R_INCLUDES)
    get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND includes "${dir}")
  endforeach()
  list(JOIN includes "|" includes)
  harnolt_resource_command(command)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${command} "-DSCRIPT=${script}" "-DINCLUDES=${includes}" "-DFUNCTION=${R_FUNCTION}"
            "-DOUTPUT=${output}" "-DDEPFILE=${output}.d" -P "${HARNOLT_RESOURCE_DRIVER}"
    DEPENDS resfile "${script}" "${HARNOLT_RESOURCE_DRIVER}"
    DEPFILE "${output}.d"
    COMMENT "Compiling resources ${stem}.rc for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()

# harnolt_windows_resources(<target> <script.rc>): for the Windows build. The same steps with
# mingw-w64's own <windows.h> and resource constants; the .res file llvm-rc writes becomes an
# object (windres) that the linker puts in the executable's resource section.
function(harnolt_windows_resources target script)
  find_program(HARNOLT_WINDRES NAMES ${HARNOLT_MINGW_TRIPLE}-windres REQUIRED)
  get_filename_component(script "${script}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(stem "${script}" NAME_WE)
  set(system_include "/usr/${HARNOLT_MINGW_TRIPLE}/include")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_rc.obj")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DCLANG=${HARNOLT_CLANG}" "-DLLVM_RC=${HARNOLT_LLVM_RC}"
            "-DWINDRES=${HARNOLT_WINDRES}" "-DCLANG_TARGET=${HARNOLT_MINGW_TRIPLE}"
            "-DCONSTANTS=${system_include}/winresrc.h" "-DSYSTEM_INCLUDE=${system_include}"
            "-DSCRIPT=${script}" "-DINCLUDES=" "-DOUTPUT=${output}" "-DDEPFILE=${output}.d"
            -P "${HARNOLT_RESOURCE_DRIVER}"
    DEPENDS "${script}" "${HARNOLT_RESOURCE_DRIVER}"
    DEPFILE "${output}.d"
    COMMENT "Compiling resources ${stem}.rc for ${target} (Windows)"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
