# The .COM programs: linked to ELF with the segment layout of com.ld, then
# copied out as the flat image that DOS loads.
set(DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/platform/dos/com.ld)
find_program(OBJCOPY objcopy REQUIRED)

function(dos_program name)
  add_executable(${name} ${ARGN} platform/dos/start.cpp platform/dos/services.cpp)
  target_include_directories(${name} PRIVATE platform)
  # Small beats fast here: -Oz, after whatever the build type asks for, and
  # link-time optimisation across the program and its platform layer. All
  # the code is built here, so arguments and small results can pass in
  # registers.
  target_compile_options(${name} PRIVATE -Wall -Wextra -Oz -fomit-frame-pointer -mregparm=3 -freg-struct-return -flto)
  target_link_options(${name} PRIVATE -Oz -mregparm=3 -freg-struct-return -flto)
  target_link_options(${name} PRIVATE -T ${DOS_LINKER_SCRIPT})
  set_target_properties(${name} PROPERTIES SUFFIX .elf LINK_DEPENDS ${DOS_LINKER_SCRIPT})
  add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${OBJCOPY} -O binary $<TARGET_FILE:${name}> ${PROJECT_BINARY_DIR}/${name}.com
      BYPRODUCTS ${PROJECT_BINARY_DIR}/${name}.com
      VERBATIM)
endfunction()

# The start-up code is plain assembly that calls the program by name, which
# link-time optimisation cannot see.
set_source_files_properties(platform/dos/start.cpp PROPERTIES COMPILE_OPTIONS -fno-lto)

dos_program(setbyte setter/setbyte.cpp ${SETTER_SOURCES})
dos_program(getbyte reader/getbyte.cpp)

# A helper of the DOS tests, which reads the screen back.
dos_program(screen tests/dos/screen.cpp)
