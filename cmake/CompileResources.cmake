# Run by harnolt_resources() as `cmake -D...=... -P CompileResources.cmake`: compiles one resource
# script into the C++ source that links its resources into a program, or, for Windows
# (harnolt_windows_resources), into the object file that puts them in the executable's resource
# section.
#
#   CLANG, LLVM_RC, RESFILE  the tools
#   WINDRES                  for Windows: the tool that turns the .res file into an object
#                            (then RESFILE and FUNCTION are not used)
#   RES_ONLY                 set: OUTPUT is the .res file itself (the fuzz targets' seeds)
#   CLANG_TARGET             for Windows: the target the system headers are preprocessed for
#   CONSTANTS                the platform's resource constants, put in front of the script
#   SYSTEM_INCLUDE           the folder with the <windows.h> scripts may include
#   SCRIPT                   the .rc file
#   INCLUDES                 more include folders, separated by '|'
#   FUNCTION                 the name of the function the source defines
#   OUTPUT, DEPFILE          the generated source and its depfile
#
# clang preprocesses (as llvm-rc would) so that the constants can be put in front and so that
# its depfile names every header. llvm-rc then compiles the preprocessed text to a .res file,
# finding the files the script names (icons, RCDATA) in the script's folder and the include
# folders, and resfile reads that into the source. The depfile adds to clang's every file those
# folders hold under a name the script's text mentions: more than llvm-rc reads, never less.
cmake_minimum_required(VERSION 3.25)

set(required CLANG LLVM_RC CONSTANTS SYSTEM_INCLUDE SCRIPT OUTPUT DEPFILE)
if(NOT DEFINED WINDRES AND NOT DEFINED RES_ONLY)
  list(APPEND required RESFILE FUNCTION)
endif()
foreach(var IN LISTS required)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CompileResources.cmake needs -D${var}=...")
  endif()
endforeach()
string(REPLACE "|" ";" includes "${INCLUDES}")
get_filename_component(script_dir "${SCRIPT}" DIRECTORY)
get_filename_component(script_name "${SCRIPT}" NAME)
set(work "${OUTPUT}.work")
file(MAKE_DIRECTORY "${work}")
file(REMOVE "${OUTPUT}" "${DEPFILE}")

set(cpp_includes -I "${SYSTEM_INCLUDE}")
set(rc_includes /I "${script_dir}")
foreach(dir IN LISTS includes)
  list(APPEND cpp_includes -I "${dir}")
  list(APPEND rc_includes /I "${dir}")
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status WORKING_DIRECTORY "${script_dir}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${script_name}: ${what} failed")
  endif()
endfunction()

# RC_INVOKED: what headers test to leave out what only code can read. The script is UTF-8.
set(target_flags)
if(DEFINED CLANG_TARGET)
  set(target_flags "--target=${CLANG_TARGET}")
endif()
run("preprocessing"
    "${CLANG}" -E -xc ${target_flags} -DRC_INVOKED -include "${CONSTANTS}" ${cpp_includes}
    -MD -MF "${work}/clang.d" -MT "${OUTPUT}" -o "${work}/script.rc" "${SCRIPT}")
# llvm-rc takes any argument that starts with '/' for an option, so an absolute input path such
# as /check/... reads as "/C heck/...": its input goes relative to the working folder instead.
file(RELATIVE_PATH rc_input "${script_dir}" "${work}/script.rc")
run("llvm-rc"
    "${LLVM_RC}" /no-preprocess /C 65001 /L 0x409 ${rc_includes} /FO "${work}/script.res" "${rc_input}")
if(DEFINED WINDRES)
  run("converting the .res file" "${WINDRES}" -J res -O coff -i "${work}/script.res" -o "${OUTPUT}")
elseif(DEFINED RES_ONLY)
  file(COPY_FILE "${work}/script.res" "${OUTPUT}")
else()
  run("reading the .res file"
      "${RESFILE}" --function "${FUNCTION}" --script "${script_name}" "${work}/script.res" "${OUTPUT}")
endif()

# Every name-like piece of the script's text (a quoted string or a bare word) that is a file in a
# folder llvm-rc looks in.
file(READ "${work}/script.rc" text)
string(REGEX REPLACE "(^|\n)#[^\n]*" "\\1" text "${text}")
string(REGEX MATCHALL "\"[^\"\n]+\"|[A-Za-z0-9_./\\\\-]+" words "${text}")
list(REMOVE_DUPLICATES words)
set(named)
foreach(word IN LISTS words)
  string(REGEX REPLACE "^\"(.*)\"$" "\\1" word "${word}")
  foreach(dir IN ITEMS "${script_dir}" "${work}" ${includes})
    if(IS_ABSOLUTE "${word}")
      set(candidate "${word}")
    else()
      set(candidate "${dir}/${word}")
    endif()
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      file(REAL_PATH "${candidate}" candidate)
      list(APPEND named "${candidate}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES named)

file(READ "${work}/clang.d" deps)
string(STRIP "${deps}" deps)
foreach(path IN LISTS named)
  string(REGEX REPLACE "([ #\\\\])" "\\\\\\1" escaped "${path}")
  string(REPLACE "$" "$$" escaped "${escaped}")
  string(APPEND deps " \\\n  ${escaped}")
endforeach()
file(WRITE "${DEPFILE}" "${deps}\n")
