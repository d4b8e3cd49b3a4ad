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
