# The programs as builtins of a shell, linked into a shared object that the
# shell loads (platform/bash/, say).
#
# Both programs define program_main, program_name and failure_status, and
# each needs its own copy of the platform code (whose messages carry the
# program's name).
# So each builtin is first linked on its own into one relocatable object:
# its program, the platform code and the shell's glue. All of that
# object's symbols but those the shell looks for are then made local, so
# that the two copies never meet when the shared object links them.
#
#   setbyte_builtin_objects(VARIABLE SHELL shell
#       GLUE sources...                  the shell's services, in both copies
#       SETBYTE sources... SETBYTE_KEEPS symbols...
#       GETBYTE sources... GETBYTE_KEEPS symbols...
#       [USES targets...])               whatever the sources need besides
#
# sets VARIABLE to the two objects, which the caller links into its shared
# object. setbyte_builtin_code is the code of a builtin: compiled as the
# shell is, with the system's compiler and C library, hardened. Where that
# link cannot be made, SETBYTE_BUILTIN_LINK_WORKS is false and
# SETBYTE_BUILTIN_LINK_PROBLEM says why.

include(${CMAKE_CURRENT_LIST_DIR}/optional-parts.cmake)

add_library(setbyte_builtin_code INTERFACE)
target_link_libraries(setbyte_builtin_code INTERFACE setbyte_code setbyte_hardening setbyte_fortify)
target_include_directories(setbyte_builtin_code INTERFACE ${PROJECT_SOURCE_DIR}/platform/posix)
set_property(TARGET setbyte_builtin_code PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
# Not the C++ library, which nothing uses.
target_link_options(setbyte_builtin_code INTERFACE -Wl,--as-needed)

# Whether the compiler, the linker and objcopy do what that link needs: two
# copies of the same code, each made one object with a single global
# symbol, linked into one shared object. Link-time optimisation, say, would
# keep the copies' symbols in its own code and let them collide.
function(check_builtin_link result)
  set(dir ${PROJECT_BINARY_DIR}/CMakeFiles/builtin-link-check)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/copy.cpp
      "int counter;\n"
      "inline int shared_inline(int x) { return x + ++counter; }\n"
      "int helper(int x) { return shared_inline(x); }\n"
      "extern \"C\" int KEPT(int x) { return helper(x); }\n")
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
  set(${result} OFF PARENT_SCOPE)
  macro(step)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir}
        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(failed)
      return()
    endif()
  endmacro()
  foreach(copy first second)
    step(${CMAKE_CXX_COMPILER} ${flags} -fPIC -DKEPT=${copy} -c copy.cpp -o ${copy}.o)
    step(${CMAKE_CXX_COMPILER} -r -nostdlib -Wl,--force-group-allocation -o ${copy}-alone.o ${copy}.o)
    step(${CMAKE_OBJCOPY} --keep-global-symbol=${copy} ${copy}-alone.o)
  endforeach()
  step(${CMAKE_CXX_COMPILER} ${flags} -shared -o both.so first-alone.o second-alone.o)
  set(${result} ON PARENT_SCOPE)
endfunction()

if(NOT CMAKE_OBJCOPY)
  set(SETBYTE_BUILTIN_LINK_WORKS OFF)
  set(SETBYTE_BUILTIN_LINK_PROBLEM "objcopy not found (Debian: binutils)")
else()
  check_builtin_link(SETBYTE_BUILTIN_LINK_WORKS)
  set(SETBYTE_BUILTIN_LINK_PROBLEM "two builtins do not link into one shared object \
with these compiler flags (link-time optimisation in CMAKE_CXX_FLAGS, say)")
endif()

function(setbyte_builtin_objects variable)
  cmake_parse_arguments(PARSE_ARGV 1 builtin ""
      "SHELL" "GLUE;SETBYTE;SETBYTE_KEEPS;GETBYTE;GETBYTE_KEEPS;USES")
  set(shell ${builtin_SHELL})
  set(platform_sources ${POSIX_PLATFORM_SOURCES} ${PROJECT_SOURCE_DIR}/platform/posix/shell_builtin.cpp)

  # Compiled without link-time optimisation, whose objects the one-object
  # link could not make local.
  add_library(${shell}_platform OBJECT ${platform_sources} ${builtin_GLUE})
  add_library(${shell}_setbyte_program OBJECT
      ${PROJECT_SOURCE_DIR}/setter/setbyte.cpp ${SETTER_SOURCES} ${builtin_SETBYTE})
  add_library(${shell}_getbyte_program OBJECT
      ${PROJECT_SOURCE_DIR}/reader/getbyte.cpp ${builtin_GETBYTE})
  foreach(target ${shell}_platform ${shell}_setbyte_program ${shell}_getbyte_program)
    target_link_libraries(${target} PRIVATE setbyte_builtin_code ${builtin_USES})
    set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION OFF)
  endforeach()

  # Section groups (inline functions) are resolved here, so that the shared
  # object's link does not merge one builtin's copy into the other.
  set(objects)
  foreach(name setbyte getbyte)
    string(TOUPPER ${name} program)
    set(keeps ${builtin_${program}_KEEPS})
    list(TRANSFORM keeps PREPEND --keep-global-symbol=)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
    add_custom_command(OUTPUT ${object}
        COMMAND ${CMAKE_CXX_COMPILER} -r -nostdlib -Wl,--force-group-allocation -o ${object}
                $<TARGET_OBJECTS:${shell}_${name}_program> $<TARGET_OBJECTS:${shell}_platform>
        COMMAND ${CMAKE_OBJCOPY} ${keeps} ${object}
        DEPENDS ${shell}_${name}_program ${shell}_platform
                $<TARGET_OBJECTS:${shell}_${name}_program> $<TARGET_OBJECTS:${shell}_platform>
        COMMAND_EXPAND_LISTS
        COMMENT "Linking the ${name} builtin for ${shell} into one object")
    list(APPEND objects ${object})
  endforeach()
  set(${variable} ${objects} PARENT_SCOPE)
endfunction()
