# After the end-to-end and Wine tests: each state that both photographed, our X11 display's
# screen on the left and Wine's on the right, as side-by-side-<state>.png in the artifacts.
# A state that either run left out (a test not run, or no artifacts) is passed over.
# cmake -DARTIFACTS=DIR -P side_by_side.cmake
set(states
    # state       ours (e2e-*-NAME.png)  Wine's (wine-*-NAME.png)
    docked        docked                 docked
    menu          menu                   menu
    registry-error registry-error        open-registry-error
    browser-error no-browser             browse-file-error
    uninstalled   done                   removed)
find_program(CONVERT convert REQUIRED)
list(LENGTH states count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR o "${i} + 1")
  math(EXPR w "${i} + 2")
  list(GET states ${i} state)
  list(GET states ${o} ours)
  list(GET states ${w} theirs)
  # e2e-<Test>-<name>.png: a test's name has no hyphen, so "menu" is not "disabled-menu".
  file(GLOB left "${ARTIFACTS}/e2e-*-${ours}.png")
  file(GLOB right "${ARTIFACTS}/wine-*-${theirs}.png")
  list(FILTER left INCLUDE REGEX "/e2e-[A-Za-z0-9]+-${ours}\\.png$")
  list(FILTER right INCLUDE REGEX "/wine-[A-Za-z0-9]+-${theirs}\\.png$")
  list(LENGTH left nl)
  list(LENGTH right nr)
  if(NOT nl EQUAL 1 OR NOT nr EQUAL 1)
    message(STATUS "${state}: not photographed by both (${nl} of ours, ${nr} of Wine's)")
    continue()
  endif()
  execute_process(COMMAND "${CONVERT}" "${left}" "${right}" -background white -splice 8x0 +append
                          "${ARTIFACTS}/side-by-side-${state}.png" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${state}: convert failed")
  endif()
  message(STATUS "${state}: side-by-side-${state}.png")
endforeach()
