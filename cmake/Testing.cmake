# harnolt_tests(NAME <exe> DIR <folder> LIBS <libs...> [EXTRA <sources...>])
# harnolt_tests(NAME <exe> SOURCES <tests...> LIBS <libs...> [EXTRA <sources...>])
# Builds every *_test.cpp below DIR (or just the SOURCES given, for a folder whose tests need
# different libraries) into one GoogleTest program and registers its cases.
function(harnolt_tests)
  cmake_parse_arguments(T "" "NAME;DIR" "LIBS;EXTRA;SOURCES" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  if(T_SOURCES)
    set(sources ${T_SOURCES})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${T_DIR}/*_test.cpp")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${T_NAME} ${sources} ${T_EXTRA})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE HARNOLT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             HARNOLT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "HARNOLT_ARTIFACTS=${PROJECT_BINARY_DIR}/artifacts")
endfunction()

# harnolt_e2e_tests(NAME <exe> SOURCES <tests...> LIBS <libs...> [TIMEOUT <seconds>] [LABEL <label>]
#                   [DEFINITIONS <NAME=value...>] [INCLUDES <folders...>] [PROPERTIES <properties...>]
#                   [WINDOW_MANAGER <program>] [OWN_MAIN])
# A program of end-to-end tests: the programs as a user meets them, installed into a prefix by
# harnolt-prefix and run as their own processes (tests/e2e/e2e_fixture.h). Builds it with the
# fixture, tells it where the programs are, and registers its cases (timeout 60 s unless given)
# with the folder their screenshots go to. PROPERTIES are more test properties. WINDOW_MANAGER
# registers the cases once more under that window manager, named "<program>.", label wm, their
# screenshots in a folder of their own.
function(harnolt_e2e_tests)
  cmake_parse_arguments(E "OWN_MAIN" "NAME;TIMEOUT;LABEL;WINDOW_MANAGER" "SOURCES;LIBS;DEFINITIONS;INCLUDES;PROPERTIES"
                        ${ARGN})
  if(NOT E_TIMEOUT)
    set(E_TIMEOUT 60)
  endif()
  set(e2e ${PROJECT_SOURCE_DIR}/tests/e2e)
  add_executable(${E_NAME} ${E_SOURCES} ${e2e}/e2e_fixture.cpp)
  set(includes ${CMAKE_CURRENT_SOURCE_DIR} ${e2e} ${E_INCLUDES})
  list(REMOVE_DUPLICATES includes)
  target_include_directories(${E_NAME} PRIVATE ${includes})
  # The fixture ends what the programs leave running through the posix host's held processes.
  if(E_OWN_MAIN)
    target_link_libraries(${E_NAME} PRIVATE ${E_LIBS} harnolt_posix GTest::gtest)
  else()
    target_link_libraries(${E_NAME} PRIVATE ${E_LIBS} harnolt_posix GTest::gtest_main)
  endif()
  add_dependencies(${E_NAME} harnolt harnuninst harnolt-prefix harnolt-recorder)
  target_compile_definitions(${E_NAME} PRIVATE
    HARNOLT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    HARNOLT_PREFIX_TOOL="$<TARGET_FILE:harnolt-prefix>"
    HARNOLT_PROGRAMS_DIR="$<TARGET_FILE_DIR:harnolt>"
    HARNOLT_RECORDER="$<TARGET_FILE:harnolt-recorder>"
    ${E_DEFINITIONS})
  # One label at most: a list cannot pass through gtest_discover_tests's PROPERTIES.
  set(label)
  if(E_LABEL)
    set(label LABELS ${E_LABEL})
  endif()
  gtest_discover_tests(${E_NAME} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${E_TIMEOUT} ${label} ${E_PROPERTIES}
                                  ENVIRONMENT "HARNOLT_ARTIFACTS=${PROJECT_BINARY_DIR}/artifacts")
  if(E_WINDOW_MANAGER)
    gtest_discover_tests(${E_NAME} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${E_WINDOW_MANAGER}."
                         PROPERTIES TIMEOUT ${E_TIMEOUT} LABELS wm ${E_PROPERTIES}
                                    ENVIRONMENT "HARNOLT_ARTIFACTS=${PROJECT_BINARY_DIR}/artifacts/${E_WINDOW_MANAGER}"
                                    ENVIRONMENT_MODIFICATION "HARNOLT_E2E_WINDOW_MANAGER=set:${E_WINDOW_MANAGER}")
  endif()
endfunction()
