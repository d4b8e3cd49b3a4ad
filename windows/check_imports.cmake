# Run by the Windows build's tests as `cmake -DOBJDUMP=... -DEXE=... -DFORMAT=PE32|PE32+ -P
# check_imports.cmake`: reads the executable's headers (objdump -p -h) and fails unless it has
# the expected format, is a Windows GUI program, imports from nothing but Windows' own DLLs, and
# carries no debug sections (the executable as shipped, in bin/).
cmake_minimum_required(VERSION 3.25)
set(allowed kernel32.dll user32.dll gdi32.dll shell32.dll advapi32.dll comctl32.dll msvcrt.dll)

execute_process(COMMAND "${OBJDUMP}" -p -h "${EXE}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE}: objdump could not read it")
endif()

set(faults)
if(NOT headers MATCHES "\nMagic[ \t]+[0-9a-fA-F]+[ \t]+\\(([^)\n]*)\\)" OR NOT CMAKE_MATCH_1 STREQUAL FORMAT)
  list(APPEND faults "format '${CMAKE_MATCH_1}', not ${FORMAT}")
endif()
if(NOT headers MATCHES "\nSubsystem[ \t]+[0-9a-fA-F]+[ \t]+\\(([^)\n]*)\\)" OR NOT CMAKE_MATCH_1 STREQUAL "Windows GUI")
  list(APPEND faults "subsystem '${CMAKE_MATCH_1}', not Windows GUI")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  list(APPEND faults "no imports found")
endif()
foreach(line IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST allowed)
    list(APPEND faults "imports from ${dll}")
  endif()
endforeach()

string(REGEX MATCHALL "[ \t]\\.debug_[a-z_]+" debug "${headers}")
if(debug)
  list(JOIN debug "," debug)
  string(REPLACE " " "" debug "${debug}")
  list(APPEND faults "debug sections ${debug}")
endif()

if(faults)
  list(JOIN faults "; " faults)
  message(FATAL_ERROR "${EXE}: ${faults}")
endif()
message(STATUS "${EXE}: ${FORMAT}, Windows GUI, imports only from Windows' own DLLs, stripped")
