# harnolt_layer_root(<target> <PUBLIC|PRIVATE|INTERFACE> <paths...>): the include root a library
# shows, holding only the folders and headers of platform/ named here, each under its own path
# ("host/display.h", "win32/"), as links in the build tree. Whoever links the target sees those
# and nothing else of platform/, so an include across a layer the target's users must not see
# fails to compile. tests/include_graph/check is the second line: it also holds the layers that
# do see each other to the direction they may include in. One call per target.
function(harnolt_layer_root target scope)
  set(root "${PROJECT_BINARY_DIR}/layer_roots/${target}")
  file(REMOVE_RECURSE "${root}")
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/platform/${path}")
      message(FATAL_ERROR "${target}'s include root names platform/${path}, which does not exist")
    endif()
    get_filename_component(parent "${root}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/platform/${path}" "${root}/${path}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} "${root}")
endfunction()
