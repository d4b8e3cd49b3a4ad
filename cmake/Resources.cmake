# harnolt_resources(<target> <script.rc> [FUNCTION <name>] [INCLUDES <dir>...])
# Compiles a resource script with llvm-rc at build time and adds the result to the target. The
# generated source defines `const win32::ResourceModule& <name>()`, harnoltResources() unless
# FUNCTION says otherwise, which the platform's main hands to the session. Every script sees the
# platform's resource constants (platform/win32/include/win32api/resource_constants.h) without including them, and
# <windows.h> brings the same. The depfile names every header the script includes and every file
# it names, so a change to any of them rebuilds the resources. The steps are in
# CompileResources.cmake.
find_program(HARNOLT_CLANG NAMES clang-14 clang REQUIRED)
find_program(HARNOLT_LLVM_RC NAMES llvm-rc-14 llvm-rc REQUIRED)
set(HARNOLT_RESOURCE_DRIVER "${CMAKE_CURRENT_LIST_DIR}/CompileResources.cmake")
set(HARNOLT_RESOURCE_CONSTANTS "${PROJECT_SOURCE_DIR}/platform/win32/include/win32api/resource_constants.h")
set(HARNOLT_RESOURCE_SYSTEM_INCLUDE "${PROJECT_SOURCE_DIR}/platform/win32/include")

# The command that compiles a script (llvm-rc is called in CompileResources.cmake alone), but for
# SCRIPT, INCLUDES, FUNCTION, OUTPUT and DEPFILE, which the caller adds before the -P that ends
# it; the resource tests run it too. CONSTANTS and SYSTEM_INCLUDE name the platform's own unless
# given (the Windows build names mingw-w64's); RESFILE is left out with NO_RESFILE.
function(harnolt_resource_command out)
  cmake_parse_arguments(C "NO_RESFILE" "CONSTANTS;SYSTEM_INCLUDE" "" ${ARGN})
  if(NOT C_CONSTANTS)
    set(C_CONSTANTS "${HARNOLT_RESOURCE_CONSTANTS}")
  endif()
  if(NOT C_SYSTEM_INCLUDE)
    set(C_SYSTEM_INCLUDE "${HARNOLT_RESOURCE_SYSTEM_INCLUDE}")
  endif()
  set(command "${CMAKE_COMMAND}" "-DCLANG=${HARNOLT_CLANG}" "-DLLVM_RC=${HARNOLT_LLVM_RC}"
      "-DCONSTANTS=${C_CONSTANTS}" "-DSYSTEM_INCLUDE=${C_SYSTEM_INCLUDE}")
  if(NOT C_NO_RESFILE)
    list(APPEND command "-DRESFILE=$<TARGET_FILE:resfile>")
  endif()
  set(${out} ${command} PARENT_SCOPE)
endfunction()

# harnolt_compiled_res(<script.rc> <output.res>): the .res file llvm-rc makes of a script, as the
# build compiles it (the fuzz targets' seeds).
function(harnolt_compiled_res script output)
  harnolt_resource_command(command NO_RESFILE)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${command} -DRES_ONLY=1 "-DSCRIPT=${script}" "-DINCLUDES=" "-DOUTPUT=${output}" "-DDEPFILE=${output}.d"
            -P "${HARNOLT_RESOURCE_DRIVER}"
    DEPENDS "${script}" "${HARNOLT_RESOURCE_DRIVER}"
    DEPFILE "${output}.d"
    COMMENT "Compiling ${script} to a .res file"
    VERBATIM)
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
  # The table is the platform's type (win32/resource_module.h), which the program itself never
  # sees: only this generated source is given the window system's headers.
  if(TARGET harnolt_win32)
    set_property(SOURCE "${output}" TARGET_DIRECTORY ${target} APPEND PROPERTY INCLUDE_DIRECTORIES
                 "$<TARGET_PROPERTY:harnolt_win32,INTERFACE_INCLUDE_DIRECTORIES>")
  endif()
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
  harnolt_resource_command(command NO_RESFILE CONSTANTS "${system_include}/winresrc.h"
                           SYSTEM_INCLUDE "${system_include}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${command} "-DWINDRES=${HARNOLT_WINDRES}" "-DCLANG_TARGET=${HARNOLT_MINGW_TRIPLE}"
            "-DSCRIPT=${script}" "-DINCLUDES=" "-DOUTPUT=${output}" "-DDEPFILE=${output}.d"
            -P "${HARNOLT_RESOURCE_DRIVER}"
    DEPENDS "${script}" "${HARNOLT_RESOURCE_DRIVER}"
    DEPFILE "${output}.d"
    COMMENT "Compiling resources ${stem}.rc for ${target} (Windows)"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
