# The .COM programs, assembled from 8086 assembly by nasm into flat images
# that DOS loads at offset 100h. Each comes with its map file (NAME.map: the
# sections and the symbols), which the tests read.
find_program(NASM nasm)
if(NOT NASM)
  message(FATAL_ERROR "nasm not found: it assembles the DOS programs (Debian package nasm)")
endif()
# The programs include the services by the name that DOS and the package
# give the file, in capitals; a case-sensitive host finds it so only in a
# copy of that name.
set(DOS_INCLUDE_DIR ${PROJECT_BINARY_DIR}/dos-include)
set(DOS_SERVICES ${DOS_INCLUDE_DIR}/SERVICES.INC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/services.inc ${DOS_SERVICES} COPYONLY)

function(dos_program name source)
  # The map file is named relative to the build folder, where nasm runs.
  add_custom_command(OUTPUT ${name}.com ${name}.map
      COMMAND ${NASM} -f bin -w+all -w+error -I ${DOS_INCLUDE_DIR}/
              --before "[map all ${name}.map]" -o ${name}.com ${PROJECT_SOURCE_DIR}/${source}
      DEPENDS ${source} ${DOS_SERVICES}
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
      VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${name}.com)
endfunction()

dos_program(setbyte setter/setbyte.asm)
dos_program(getbyte reader/getbyte.asm)
