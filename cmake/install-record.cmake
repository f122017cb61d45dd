# What `cmake --install` put where, for `cmake --build build --target
# uninstall`. CMake's own install_manifest.txt is no record of it: cpack
# rewrites that file with the package's paths.
#
# Each install adds to build/install_record.txt the files it installed and
# the folders it had to make; the uninstall target removes those files, then
# those of the folders that are left empty, then the record. cpack never
# runs the install_record component, so a package leaves the record alone.

set(SETBYTE_INSTALL_RECORD ${PROJECT_BINARY_DIR}/install_record.txt)

# Rules run in the order written. This first one gives the install script
# the function that notes, before a rule runs, which folders on the way to
# its destination do not exist yet.
install(CODE [[
  function(setbyte_note_new_folders destination)
    if(NOT IS_ABSOLUTE "${destination}")
      set(destination "${CMAKE_INSTALL_PREFIX}/${destination}")
    endif()
    set(folder "$ENV{DESTDIR}${destination}")
    while(NOT EXISTS "${folder}")
      list(APPEND setbyte_new_folders "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
    set(setbyte_new_folders "${setbyte_new_folders}" PARENT_SCOPE)
  endfunction()
]] COMPONENT install_record)

# Installed programs carry no symbol table, as the package's do; the build
# tree's keep theirs.
install(CODE [[set(CMAKE_INSTALL_DO_STRIP TRUE)]])

# setbyte_install(<arguments of install()>): install(), with the new folders
# on the way to each DESTINATION noted first.
function(setbyte_install)
  set(next_is_destination FALSE)
  foreach(argument IN LISTS ARGN)
    if(next_is_destination)
      install(CODE "setbyte_note_new_folders([[${argument}]])" COMPONENT install_record)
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
  install(CODE "set(record [[${SETBYTE_INSTALL_RECORD}]])\n${write_record}" COMPONENT install_record)
endfunction()

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DRECORD=${SETBYTE_INSTALL_RECORD}
            -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
    COMMENT "Removing what was installed from this build"
    VERBATIM)
