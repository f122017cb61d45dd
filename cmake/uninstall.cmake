# Removes what the installs listed in RECORD put in place: the files, then
# the folders that they made, where these are left empty; then RECORD.
#
#   cmake -DRECORD=build/install_record.txt -P uninstall.cmake

cmake_minimum_required(VERSION 3.20)

if(NOT EXISTS "${RECORD}")
  message(FATAL_ERROR "uninstall: ${RECORD}: no install is recorded")
endif()

file(STRINGS "${RECORD}" lines)
set(folders)
foreach(line IN LISTS lines)
  if(line MATCHES "^file (.+)$")
    if(EXISTS "${CMAKE_MATCH_1}" OR IS_SYMLINK "${CMAKE_MATCH_1}")
      message(STATUS "Removing: ${CMAKE_MATCH_1}")
      file(REMOVE "${CMAKE_MATCH_1}")
    endif()
  elseif(line MATCHES "^folder (.+)$")
    list(APPEND folders "${CMAKE_MATCH_1}")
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

file(REMOVE "${RECORD}")
