# What `cmake --install` put where, for `cmake --build build --target
# uninstall`. CMake's own install_manifest.txt is no record of it: each
# install rewrites that file, whatever its prefix.
#
# Each install adds the files it installed and the folders it had to make
# to install_record.txt in the prefix's DOCDIR (share/doc/setbyte), which
# outlives the build tree; the uninstall target removes those files, the
# record, and the folders that are left empty. The Debian package's build
# installs without the install_record component, so it holds no record.

# Rules run in the order written, and this one before each rule that has a
# DESTINATION: it notes the folders on the way there that do not exist yet.
set(note_new_folders [[
  if(NOT IS_ABSOLUTE "${destination}")
    set(destination "${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  set(folder "$ENV{DESTDIR}${destination}")
  while(NOT EXISTS "${folder}")
    list(APPEND setbyte_new_folders "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
]])

# Installed programs carry no symbol table; the build tree's keep theirs.
# The Debian package's build turns this off and leaves stripping to
# debhelper, which keeps the debug symbols in a package of their own.
option(SETBYTE_STRIP_ON_INSTALL "Strip the programs and shell plugins that cmake --install installs" ON)
if(SETBYTE_STRIP_ON_INSTALL)
  install(CODE [[set(CMAKE_INSTALL_DO_STRIP TRUE)]])
endif()

# setbyte_note_new_folders(DESTINATION): a rule that notes the folders on
# the way to DESTINATION that do not exist yet.
function(setbyte_note_new_folders destination)
  install(CODE "set(destination [[${destination}]])\n${note_new_folders}" COMPONENT install_record)
endfunction()

# setbyte_install(<arguments of install()>): install(), with the new folders
# on the way to each DESTINATION noted first.
function(setbyte_install)
  set(next_is_destination FALSE)
  foreach(argument IN LISTS ARGN)
    if(next_is_destination)
      setbyte_note_new_folders(${argument})
      set(next_is_destination FALSE)
    elseif(argument STREQUAL "DESTINATION")
      set(next_is_destination TRUE)
    endif()
  endforeach()
  install(${ARGN})
endfunction()

# The last rule: adds this install's files (CMake lists them without
# DESTDIR), and the noted folders that it made, to the record. Called after
# every other install rule.
function(setbyte_record_install)
  set(write_record [[
    set(record "$ENV{DESTDIR}${destination}/install_record.txt")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${destination}")
    set(lines)
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      string(APPEND lines "file $ENV{DESTDIR}${file}\n")
    endforeach()
    foreach(folder IN LISTS setbyte_new_folders)
      if(IS_DIRECTORY "${folder}")
        string(APPEND lines "folder ${folder}\n")
      endif()
    endforeach()
    file(APPEND "${record}" "${lines}")
  ]])
  install(CODE "set(destination [[${CMAKE_INSTALL_DOCDIR}]])\n${note_new_folders}${write_record}"
          COMPONENT install_record)
endfunction()

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DPREFIX=${CMAKE_INSTALL_PREFIX} -DDOCDIR=${CMAKE_INSTALL_DOCDIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
    COMMENT "Removing what was installed into ${CMAKE_INSTALL_PREFIX}"
    VERBATIM)
