include_guard(GLOBAL)

# Optional parts of the build and of the tests (the shell builtins, the
# 8086 PC, the Windows programs) are made only where the headers they need
# compile as the part uses them: finding a header is not enough, since it
# may include others that its package does not bring. A part left out says
# why in one line, naming the Debian package to install, and the line is
# said again at the end of the test command's output.

# Says that a part is left out, and why, in LINE (one argument), and keeps
# the line for the tests' summary.
function(setbyte_left_out line)
  message(STATUS "${line}")
  set_property(GLOBAL APPEND PROPERTY SETBYTE_LEFT_OUT "${line}")
endfunction()

# The first error in a compiler's OUTPUT, without the file and line it names
# ("ncursesw/ncurses.h: No such file or directory"), in VARIABLE; with
# commas for semicolons, which would split it as a CMake list.
function(setbyte_first_error variable output)
  string(REGEX MATCH "(fatal )?error: [^\n]*|undefined reference to [^\n]*" line "${output}")
  string(REGEX REPLACE "^(fatal )?error: " "" line "${line}")
  string(REPLACE ";" "," line "${line}")
  set(${variable} "${line}" PARENT_SCOPE)
endfunction()

# Whether CODE compiles and links as C++ of this project, with the include
# folders, definitions and libraries given: RESULT is true or false, and
# PROBLEM the compiler's first error where it is false. Checked at every
# configure, so that a package installed (or removed) since is seen.
#
#   setbyte_check_compiles(RESULT PROBLEM CODE
#       [INCLUDES folders...] [DEFINITIONS -Dname...] [LIBRARIES libraries...])
function(setbyte_check_compiles result problem code)
  cmake_parse_arguments(PARSE_ARGV 3 check "" "" "INCLUDES;DEFINITIONS;LIBRARIES")
  set(dir ${PROJECT_BINARY_DIR}/CMakeFiles/check-${result})
  file(WRITE ${dir}/check.cpp "${code}")
  try_compile(compiles ${dir}/build ${dir}/check.cpp
      CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${check_INCLUDES}"
      COMPILE_DEFINITIONS ${check_DEFINITIONS}
      LINK_LIBRARIES ${check_LIBRARIES}
      CXX_STANDARD ${CMAKE_CXX_STANDARD}
      OUTPUT_VARIABLE output)
  setbyte_first_error(first_error "${output}")
  set(${result} ${compiles} PARENT_SCOPE)
  set(${problem} "${first_error}" PARENT_SCOPE)
endfunction()

# The same with another compiler, COMPILER, which builds a program from CODE
# with the options given (a cross-compiler, which this project's own
# configure does not use).
#
#   setbyte_check_compiler(RESULT PROBLEM COMPILER CODE options...)
function(setbyte_check_compiler result problem compiler code)
  set(dir ${PROJECT_BINARY_DIR}/CMakeFiles/check-${result})
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/check.cpp "${code}")
  execute_process(COMMAND ${compiler} -std=c++${CMAKE_CXX_STANDARD} check.cpp -o check ${ARGN}
      WORKING_DIRECTORY ${dir} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  setbyte_first_error(first_error "${output}")
  if(failed)
    set(${result} OFF PARENT_SCOPE)
  else()
    set(${result} ON PARENT_SCOPE)
  endif()
  set(${problem} "${first_error}" PARENT_SCOPE)
endfunction()
