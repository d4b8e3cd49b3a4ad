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

# harnolt_check_sources_named(<folders...>): every source file below the folders is named by a
# target, so a file the lists leave out (one a merge brings, say) stops the configure with its
# name instead of being passed over without a word. Tests and fuzz targets are found by their
# folders' functions (harnolt_tests, harnolt_fuzz_target) and are not asked about.
function(harnolt_check_sources_named)
  set(named)
  set(directories ${PROJECT_SOURCE_DIR})
  while(directories)
    list(POP_FRONT directories directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      foreach(source IN LISTS sources)
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        list(APPEND named "${source}")
      endforeach()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
  endwhile()
  set(unnamed)
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE present "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    list(FILTER present EXCLUDE REGEX "_test\\.cpp$|_fuzz\\.cpp$|/testdata/|/testing/")
    foreach(source IN LISTS present)
      if(NOT source IN_LIST named)
        list(APPEND unnamed "${source}")
      endif()
    endforeach()
  endforeach()
  if(unnamed)
    list(JOIN unnamed "\n  " unnamed)
    message(FATAL_ERROR "sources no target names (add each to its library's list):\n  ${unnamed}")
  endif()
endfunction()
