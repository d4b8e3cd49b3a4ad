# The fuzz build (the "fuzz" preset, clang): HARNOLT_FUZZ instruments every library for libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, and tests/fuzz/ defines the fuzz targets, each
# with its seeds gathered beside it. Only the targets are meant to be built there
# (`cmake --build --preset fuzz`); scripts/fuzz runs them.
option(HARNOLT_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(HARNOLT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "HARNOLT_FUZZ needs clang (libFuzzer): configure with the fuzz preset")
  endif()
  add_compile_options(-O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# harnolt_fuzz_target(<name> SOURCES <files...> [LIBS <targets...>] [SEEDS <files or folders...>]
#                     [SEED_TARGETS <targets that make seeds>])
# Builds <name>_fuzz in the build tree's top folder; its seeds are copied into <name>/seeds there,
# beside the corpus and crash inputs scripts/fuzz keeps in <name>/. The target list goes to
# fuzz_targets.txt, which scripts/fuzz reads.
function(harnolt_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;SEEDS;SEED_TARGETS" ${ARGN})
  add_executable(${name}_fuzz ${F_SOURCES})
  target_link_libraries(${name}_fuzz PRIVATE ${F_LIBS})
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  set(seeds "${PROJECT_BINARY_DIR}/${name}/seeds")
  set(files)
  foreach(seed IN LISTS F_SEEDS)
    if(IS_DIRECTORY "${seed}")
      file(GLOB inside CONFIGURE_DEPENDS "${seed}/*")
      list(APPEND files ${inside})
    else()
      list(APPEND files "${seed}")
    endif()
  endforeach()
  add_custom_command(TARGET ${name}_fuzz POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E rm -rf "${seeds}"
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${seeds}"
                     COMMAND ${CMAKE_COMMAND} -E copy ${files} "${seeds}/"
                     COMMENT "Seeds of ${name}_fuzz" VERBATIM)
  if(F_SEED_TARGETS)
    add_dependencies(${name}_fuzz ${F_SEED_TARGETS})
  endif()
  add_dependencies(harnolt_fuzz_targets ${name}_fuzz)
  set_property(GLOBAL APPEND PROPERTY HARNOLT_FUZZ_TARGETS ${name})
endfunction()
