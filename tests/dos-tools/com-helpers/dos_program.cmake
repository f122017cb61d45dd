# dos_program(NAME SOURCE...): a test tool, a .COM program of the given
# sources and the tools' start-up code, linked to NAME.elf with the segment
# layout of com.ld, then copied out as the flat image NAME.com that DOS
# loads. For builds with real-mode.cmake as their toolchain file.
set(DOS_TOOLS_DIR ${CMAKE_CURRENT_LIST_DIR})
find_program(OBJCOPY objcopy REQUIRED)

function(dos_program name)
  add_executable(${name} ${ARGN} ${DOS_TOOLS_DIR}/tool.cpp)
  target_include_directories(${name} PRIVATE ${DOS_TOOLS_DIR})
  # Small beats fast here: -Oz, after whatever the build type asks for, and
  # link-time optimisation across the tool and its start-up code. All
  # the code is built here, so arguments and small results can pass in
  # registers.
  target_compile_options(${name} PRIVATE -Wall -Wextra -Oz -fomit-frame-pointer -mregparm=3 -freg-struct-return -flto)
  target_link_options(${name} PRIVATE -Oz -mregparm=3 -freg-struct-return -flto)
  target_link_options(${name} PRIVATE -T ${DOS_TOOLS_DIR}/com.ld)
  set_target_properties(${name} PROPERTIES SUFFIX .elf LINK_DEPENDS ${DOS_TOOLS_DIR}/com.ld)
  # The start-up code is plain assembly that calls the program by name,
  # which link-time optimisation cannot see.
  set_source_files_properties(${DOS_TOOLS_DIR}/tool.cpp PROPERTIES COMPILE_OPTIONS -fno-lto)
  add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${OBJCOPY} -O binary $<TARGET_FILE:${name}> ${PROJECT_BINARY_DIR}/${name}.com
      BYPRODUCTS ${PROJECT_BINARY_DIR}/${name}.com
      VERBATIM)
endfunction()
