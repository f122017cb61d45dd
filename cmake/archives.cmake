# The DOS and Windows archives, one command each:
#
#   cmake --build build --target dos_archive       # build/setbyte-VERSION-dos.zip
#   cmake --build build --target windows_archive   # build/setbyte-VERSION-windows.zip
#
# Each builds its programs with the target's toolchain file in build/TARGET
# (where the tests and the presets build them too), and packs them with a
# plain-text document made from the README's section for that system, and
# the license, both with CR LF line ends.

# setbyte_archive(TARGET TITLE TOOLCHAIN [ASCII]
#                 PROGRAMS SETBYTE GETBYTE NAMES SETBYTE GETBYTE DOCUMENT LICENSE)
# PROGRAMS are the files in build/TARGET; NAMES are the names in the archive.
function(setbyte_archive target title toolchain)
  cmake_parse_arguments(PARSE_ARGV 3 archive "ASCII" "" "PROGRAMS;NAMES")
  set(programs_dir ${PROJECT_BINARY_DIR}/${target})
  set(stage ${PROJECT_BINARY_DIR}/release/${target})
  set(archive ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-${target}.zip)
  list(GET archive_PROGRAMS 0 setbyte_program)
  list(GET archive_PROGRAMS 1 getbyte_program)
  list(GET archive_NAMES 0 setbyte_name)
  list(GET archive_NAMES 1 getbyte_name)
  list(GET archive_NAMES 2 document_name)
  list(GET archive_NAMES 3 license_name)
  set(text_tool ${CMAKE_COMMAND} -DASCII=${archive_ASCII} -DREADME=${PROJECT_SOURCE_DIR}/README.md)
  add_custom_target(${target}_archive
      COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${programs_dir} -G ${CMAKE_GENERATOR}
              -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${toolchain}
      COMMAND ${CMAKE_COMMAND} --build ${programs_dir}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${archive}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
      COMMAND ${CMAKE_COMMAND} -E copy ${programs_dir}/${setbyte_program} ${stage}/${setbyte_name}
      COMMAND ${CMAKE_COMMAND} -E copy ${programs_dir}/${getbyte_program} ${stage}/${getbyte_name}
      COMMAND ${text_tool} "-DSECTION=On ${title}" -DOUTPUT=${stage}/${document_name}
              "-DTITLE=${PROJECT_NAME} ${PROJECT_VERSION} for ${title}"
              -P ${PROJECT_SOURCE_DIR}/cmake/platform-doc.cmake
      COMMAND ${text_tool} -DTEXT=${PROJECT_SOURCE_DIR}/LICENSE -DOUTPUT=${stage}/${license_name}
              -P ${PROJECT_SOURCE_DIR}/cmake/platform-doc.cmake
      COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
              ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip ${archive_NAMES}
      BYPRODUCTS ${archive}
      COMMENT "Packing ${archive}"
      VERBATIM)
endfunction()

# DOS: 8.3 names in capitals, and nothing but ASCII in the texts.
setbyte_archive(dos DOS dos.cmake ASCII
    PROGRAMS setbyte.com getbyte.com
    NAMES SETBYTE.COM GETBYTE.COM README.TXT LICENSE.TXT)

setbyte_archive(windows Windows mingw-w64-x86_64.cmake
    PROGRAMS setbyte.exe getbyte.exe
    NAMES setbyte.exe getbyte.exe README.txt LICENSE.txt)
