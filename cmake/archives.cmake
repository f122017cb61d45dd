# The DOS package and the Windows archive, one command each:
#
#   cmake --build build --target dos_archive       # build/SETBYTE.ZIP
#   cmake --build build --target windows_archive   # build/setbyte-VERSION-windows.zip
#
# Each builds its programs for the target (with its toolchain file, or
# SETBYTE_PLATFORM=dos) in build/TARGET (where the tests and the presets
# build them too), and packs them with a plain-text document made from the
# README's section for that system, and the license, both with CR LF line ends. Both archives are the same, byte
# for byte, from every build of one commit (cmake/zip-archive.cmake).

# zip_archive(VARIABLE STAGE ARCHIVE [DOS]): the command that packs STAGE.
find_program(ZIP zip)
if(NOT ZIP)
  message(STATUS "zip not found (Debian package zip): the DOS and Windows archives cannot be made")
endif()
function(zip_archive variable stage archive)
  set(dos OFF)
  if(ARGC GREATER 3)
    set(dos ON)
  endif()
  if(ZIP)
    set(${variable} COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DZIP=${ZIP}
        -DSTAGE=${stage} -DARCHIVE=${archive} -DDOS=${dos} -P
        ${PROJECT_SOURCE_DIR}/cmake/zip-archive.cmake PARENT_SCOPE)
  else()
    set(${variable} COMMAND ${CMAKE_COMMAND} -E echo "zip not found: it packs ${archive} (Debian: zip)"
        COMMAND false PARENT_SCOPE)
  endif()
endfunction()

# setbyte_archive(TARGET TITLE TOOLCHAIN
#                 PROGRAMS SETBYTE GETBYTE NAMES SETBYTE GETBYTE DOCUMENT LICENSE)
# PROGRAMS are the files in build/TARGET; NAMES are the names in the archive.
function(setbyte_archive target title toolchain)
  cmake_parse_arguments(PARSE_ARGV 3 archive "" "" "PROGRAMS;NAMES")
  set(programs_dir ${PROJECT_BINARY_DIR}/${target})
  set(stage ${PROJECT_BINARY_DIR}/release/${target})
  set(archive ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-${target}.zip)
  list(GET archive_PROGRAMS 0 setbyte_program)
  list(GET archive_PROGRAMS 1 getbyte_program)
  list(GET archive_NAMES 0 setbyte_name)
  list(GET archive_NAMES 1 getbyte_name)
  list(GET archive_NAMES 2 document_name)
  list(GET archive_NAMES 3 license_name)
  set(text_tool ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md)
  zip_archive(pack ${stage} ${archive})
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
      ${pack}
      BYPRODUCTS ${archive}
      COMMENT "Packing ${archive}"
      VERBATIM)
endfunction()

# DOS: a FreeDOS package, which FreeDOS's package tools install into the
# DOS folder: the software-map entry in APPINFO, the programs in BIN, the
# document and the license in DOC\SETBYTE and the assembly sources in
# SOURCE\SETBYTE. 8.3 names in capitals; every text plain ASCII with CR LF
# line ends; deflated, and made as a DOS tool makes a ZIP: MS-DOS its
# system, DOS attributes, no Unix extra fields, no data descriptors.
function(dos_package)
  set(programs_dir ${PROJECT_BINARY_DIR}/dos)
  set(stage ${PROJECT_BINARY_DIR}/release/dos)
  set(package ${PROJECT_BINARY_DIR}/SETBYTE.ZIP)
  set(entry ${PROJECT_BINARY_DIR}/release/SETBYTE.LSM)
  set(text_tool ${CMAKE_COMMAND} -DASCII=ON -DREADME=${PROJECT_SOURCE_DIR}/README.md)
  set(text_script ${PROJECT_SOURCE_DIR}/cmake/platform-doc.cmake)
  set(copy_sources)
  foreach(source setter/setbyte.asm reader/getbyte.asm platform/dos/services.inc)
    get_filename_component(name ${source} NAME)
    string(TOUPPER ${name} name)
    list(APPEND copy_sources COMMAND ${text_tool} -DTEXT=${PROJECT_SOURCE_DIR}/${source}
         -DOUTPUT=${stage}/SOURCE/SETBYTE/${name} -P ${text_script})
  endforeach()
  zip_archive(pack ${stage} ${package} DOS)
  add_custom_target(dos_archive
      COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${programs_dir} -G ${CMAKE_GENERATOR}
              -DSETBYTE_PLATFORM=dos
      COMMAND ${CMAKE_COMMAND} --build ${programs_dir}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${package}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/APPINFO ${stage}/BIN
              ${stage}/DOC/SETBYTE ${stage}/SOURCE/SETBYTE
      COMMAND ${CMAKE_COMMAND} -DPROJECT_VERSION=${PROJECT_VERSION}
              -DSETBYTE_RELEASE_DATE=${SETBYTE_RELEASE_DATE} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
              -DOUTPUT=${entry} -P ${PROJECT_SOURCE_DIR}/cmake/software-map-entry.cmake
      COMMAND ${text_tool} -DTEXT=${entry} -DOUTPUT=${stage}/APPINFO/SETBYTE.LSM -P ${text_script}
      COMMAND ${CMAKE_COMMAND} -E copy ${programs_dir}/setbyte.com ${stage}/BIN/SETBYTE.COM
      COMMAND ${CMAKE_COMMAND} -E copy ${programs_dir}/getbyte.com ${stage}/BIN/GETBYTE.COM
      COMMAND ${text_tool} "-DSECTION=On DOS" -DOUTPUT=${stage}/DOC/SETBYTE/README.TXT
              "-DTITLE=${PROJECT_NAME} ${PROJECT_VERSION} for DOS" -P ${text_script}
      COMMAND ${text_tool} -DTEXT=${PROJECT_SOURCE_DIR}/LICENSE
              -DOUTPUT=${stage}/DOC/SETBYTE/LICENSE.TXT -P ${text_script}
      ${copy_sources}
      ${pack}
      BYPRODUCTS ${package}
      COMMENT "Packing ${package}"
      VERBATIM)
endfunction()
dos_package()

setbyte_archive(windows Windows mingw-w64-x86_64.cmake
    PROGRAMS setbyte.exe getbyte.exe
    NAMES setbyte.exe getbyte.exe README.txt LICENSE.txt)
