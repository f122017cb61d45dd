# Hardening, as targets to link where it applies:
#
#   setbyte_hardening  stack protection and control-flow protection in the
#                      code; RELRO, bind-now and no executable stack in the
#                      link: each flag where the compiler and linker have it
#   setbyte_fortify    _FORTIFY_SOURCE, for the C libraries that have it
#                      (musl has not: cmake/linux-libc.cmake)

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

add_library(setbyte_hardening INTERFACE)

# Windows probes the stack itself (and mingw-w64's GCC 12 fails on stack
# clash protection).
set(hardening_compile_flags -fstack-protector-strong -fcf-protection)
if(NOT WIN32)
  list(APPEND hardening_compile_flags -fstack-clash-protection)
endif()
foreach(flag ${hardening_compile_flags})
  string(MAKE_C_IDENTIFIER "HAVE${flag}" have_flag)
  check_cxx_compiler_flag(${flag} ${have_flag})
  if(${have_flag})
    target_compile_options(setbyte_hardening INTERFACE ${flag})
  endif()
endforeach()

foreach(flag -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
  string(MAKE_C_IDENTIFIER "HAVE${flag}" have_flag)
  check_linker_flag(CXX ${flag} ${have_flag})
  if(${have_flag})
    target_link_options(setbyte_hardening INTERFACE ${flag})
  endif()
endforeach()

# Not in a debug build, which it would slow down.
add_library(setbyte_fortify INTERFACE)
target_compile_options(setbyte_fortify INTERFACE
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
