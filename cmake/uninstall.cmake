# Removes what the installs into PREFIX (under DESTDIR, where set) put in
# place, as their record in PREFIX/DOCDIR lists it: the files, the record,
# then the folders that the installs made, where these are left empty.
#
#   cmake -DPREFIX=/usr/local -DDOCDIR=share/doc/setbyte -P uninstall.cmake

cmake_minimum_required(VERSION 3.20)

if(NOT IS_ABSOLUTE "${DOCDIR}")
  set(DOCDIR "${PREFIX}/${DOCDIR}")
endif()
set(record "$ENV{DESTDIR}${DOCDIR}/install_record.txt")
if(NOT EXISTS "${record}")
  message(FATAL_ERROR "uninstall: ${record}: no install is recorded")
endif()

file(STRINGS "${record}" lines)
set(files)
set(folders)
foreach(line IN LISTS lines)
  if(line MATCHES "^file (.+)$")
    list(APPEND files "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^folder (.+)$")
    list(APPEND folders "${CMAKE_MATCH_1}")
  endif()
endforeach()

list(APPEND files "${record}")
list(REMOVE_DUPLICATES files)
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

# A folder comes after every folder inside it in descending order.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(GLOB entries LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(NOT entries)
      message(STATUS "Removing: ${folder}")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()
