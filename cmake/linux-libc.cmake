# The C library the Linux programs are linked with, and how.
#
# The programs' whole cost is process start-up. Static glibc spends most of
# it querying the processor (each CPUID traps to the hypervisor in a virtual
# machine); musl starts in a fraction of that time. So by default both
# programs are compiled by the C++ compiler against musl's headers and
# linked statically with musl by the C driver: they use no C++ library, and
# linking them without one makes sure they never start to.
#
#   -DSETBYTE_LIBC=musl   static, musl (the default)
#   -DSETBYTE_LIBC=glibc  static glibc, or with -DSETBYTE_STATIC=OFF the
#                         dynamic PIE that distributions may prefer
#
# The choice is the target setbyte_libc, which the programs and the
# platform code they share link, and setbyte_link_libc(TARGET), which has a
# program linked by the driver that the choice needs. Every other target
# (the unit tests, say) stays on the system's own C library.

# Each function and datum in a section of its own, so that the link keeps
# only what a program calls: setbyte carries no reading of the cell, nor
# getbyte any writing; whatever the C library. What each choice of the link
# gains is measured in BUILDING.md.
add_library(setbyte_libc INTERFACE)
target_compile_options(setbyte_libc INTERFACE -ffunction-sections -fdata-sections)
target_link_options(setbyte_libc INTERFACE -Wl,--gc-sections)
# A build ID in every program, as Debian's compiler gives a program that it
# links itself (musl's specs file drops it): the key by which a debugger
# finds the program's separate debug symbols.
target_link_options(setbyte_libc INTERFACE -Wl,--build-id=sha1)

set(SETBYTE_LIBC musl CACHE STRING "C library of the Linux programs: musl or glibc")
set_property(CACHE SETBYTE_LIBC PROPERTY STRINGS musl glibc)

if(SETBYTE_LIBC STREQUAL "musl")
  if(NOT SETBYTE_STATIC)
    message(FATAL_ERROR
        "SETBYTE_STATIC=OFF: the musl build is static only. For the dynamic "
        "PIE, choose glibc as well: cmake -DSETBYTE_LIBC=glibc -DSETBYTE_STATIC=OFF")
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR
        "the musl build needs GCC (it uses musl's GCC specs file), not "
        "${CMAKE_CXX_COMPILER_ID}. Choose glibc instead: cmake -DSETBYTE_LIBC=glibc")
  endif()

  # Debian's musl is under glibc's multiarch triplet with "gnu" made "musl"
  # and the ABI suffix kept: arm-linux-gnueabihf gives arm-linux-musleabihf.
  string(REGEX REPLACE "-gnu([^-]*)$" "-musl\\1" musl_triplet "${CMAKE_CXX_LIBRARY_ARCHITECTURE}")
  find_file(SETBYTE_MUSL_SPECS musl-gcc.specs
      PATHS /usr/lib/${musl_triplet}
            /usr/lib/musl/lib
            /usr/local/musl/lib
            /usr/lib/${CMAKE_SYSTEM_PROCESSOR}-linux-musl
      NO_DEFAULT_PATH
      DOC "musl's GCC specs file (Debian: musl-tools)")
  set(musl_help
      "Install musl (Debian, Ubuntu: apt-get install musl-tools), name its "
      "specs file with -DSETBYTE_MUSL_SPECS=/path/to/musl-gcc.specs, or "
      "build against glibc instead, which is slower to start: "
      "cmake -DSETBYTE_LIBC=glibc")
  if(NOT SETBYTE_MUSL_SPECS)
    message(FATAL_ERROR "musl not found (no musl-gcc.specs). " ${musl_help})
  endif()

  # musl has no kernel headers of its own (linux/, asm/): the system's are
  # plain constants and structures, the same whatever the C library, and
  # are offered alone, through links, so that no glibc header comes along.
  find_path(SETBYTE_KERNEL_HEADERS linux/magic.h DOC "the Linux kernel's headers")
  find_path(SETBYTE_KERNEL_ASM_HEADERS asm/types.h
      HINTS ${SETBYTE_KERNEL_HEADERS}/${CMAKE_CXX_LIBRARY_ARCHITECTURE}
      DOC "the Linux kernel's headers for this processor")
  if(NOT SETBYTE_KERNEL_HEADERS OR NOT SETBYTE_KERNEL_ASM_HEADERS)
    message(FATAL_ERROR
        "the Linux kernel's headers (linux/magic.h, asm/types.h) are missing: "
        "install them (Debian, Ubuntu: apt-get install linux-libc-dev)")
  endif()
  set(musl_kernel_headers ${PROJECT_BINARY_DIR}/musl-kernel-headers)
  file(MAKE_DIRECTORY ${musl_kernel_headers})
  foreach(folder linux asm-generic)
    file(CREATE_LINK ${SETBYTE_KERNEL_HEADERS}/${folder} ${musl_kernel_headers}/${folder} SYMBOLIC)
  endforeach()
  file(CREATE_LINK ${SETBYTE_KERNEL_ASM_HEADERS}/asm ${musl_kernel_headers}/asm SYMBOLIC)

  # The same compiler, linked by its own C driver (gcc next to g++).
  if(NOT CMAKE_C_COMPILER AND NOT DEFINED ENV{CC})
    file(REAL_PATH "${CMAKE_CXX_COMPILER}" cxx_driver)
    string(REGEX REPLACE "g\\+\\+([^/]*)$" "gcc\\1" c_driver "${cxx_driver}")
    if(NOT c_driver STREQUAL cxx_driver AND EXISTS "${c_driver}")
      set(CMAKE_C_COMPILER "${c_driver}")
    endif()
  endif()
  enable_language(C)

  # A trial program, so that a broken musl shows here and not mid-build.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-specs=${SETBYTE_MUSL_SPECS}")
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("#include <unistd.h>\nint main() { _exit(0); }" SETBYTE_MUSL_WORKS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_QUIET)
  if(NOT SETBYTE_MUSL_WORKS)
    message(FATAL_ERROR
        "a static C++ program does not build against musl with "
        "${SETBYTE_MUSL_SPECS} (see CMakeFiles/CMakeError.log). " ${musl_help})
  endif()
  message(STATUS "The programs link statically with musl (${SETBYTE_MUSL_SPECS})")

  # A C++ target linked by the C driver would still get the C++ library as
  # an implicit library; none of our C-linked targets needs it.
  set(CMAKE_CXX_IMPLICIT_LINK_LIBRARIES "")
  set(CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "")

  # Static rather than static-pie, which is slower to start. The code and
  # the read-only data share one segment (noseparate-code): one mapping
  # and page fault fewer at every start, for the headers and constants that
  # become executable. musl's headers have no _FORTIFY_SOURCE checks: not
  # asked for.
  target_compile_options(setbyte_libc INTERFACE
      -specs=${SETBYTE_MUSL_SPECS} -isystem ${musl_kernel_headers})
  target_link_options(setbyte_libc INTERFACE
      -specs=${SETBYTE_MUSL_SPECS} -static -Wl,-z,noseparate-code)
  function(setbyte_link_libc target)
    set_property(TARGET ${target} PROPERTY LINKER_LANGUAGE C)
  endfunction()

elseif(SETBYTE_LIBC STREQUAL "glibc")
  target_link_libraries(setbyte_libc INTERFACE setbyte_fortify)
  if(SETBYTE_STATIC)
    # Static rather than static-pie, whose image is relocated at every
    # start.
    target_link_options(setbyte_libc INTERFACE -static)
  else()
    set_property(TARGET setbyte_libc PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
    target_link_options(setbyte_libc INTERFACE -pie)
  endif()
  function(setbyte_link_libc target)
    set_property(TARGET ${target} PROPERTY LINKER_LANGUAGE CXX)
  endfunction()

else()
  message(FATAL_ERROR "SETBYTE_LIBC=${SETBYTE_LIBC}: choose musl or glibc")
endif()
