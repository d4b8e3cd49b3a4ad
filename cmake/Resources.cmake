# harnolt_resources(<target> <script.rc> [FUNCTION <name>] [INCLUDES <dir>...])
# Compiles a resource script with rescomp at build time and adds the result to the target. The
# generated source defines `const win32::ResourceModule& <name>()`, harnoltResources() unless
# FUNCTION says otherwise, which the platform's main hands to the session. rescomp's depfile names
# every header and file the script uses, so a change to any of them rebuilds the resources.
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
    list(APPEND includes -I "${dir}")
  endforeach()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND rescomp ${includes} --depfile "${output}.d" --function "${R_FUNCTION}" "${script}" "${output}"
    DEPENDS rescomp "${script}"
    DEPFILE "${output}.d"
    COMMENT "Compiling resources ${stem}.rc for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
