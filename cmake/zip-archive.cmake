# Packs the files of a staging folder into a ZIP archive that is the same,
# byte for byte, whoever makes it, wherever and whenever: every entry dated
# SOURCE_DATE_EPOCH (cmake/source-date.cmake) in UTC, the entries in the
# order of their names, no owners, no Unix times, modes set here rather
# than by the umask. Info-ZIP's zip writes no data descriptor to a file.
#
#   cmake -DSOURCE_DIR=. -DZIP=/usr/bin/zip -DSTAGE=/abs/dir -DARCHIVE=FILE.zip
#         [-DDOS=ON] -P zip-archive.cmake
#
# DOS=ON makes the archive as a DOS tool would: made by MS-DOS, with DOS
# attributes only (zip -k); without it, the entries keep Unix modes (0644,
# 0755 for folders).

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/source-date.cmake)
if(NOT IS_ABSOLUTE "${STAGE}" OR NOT IS_DIRECTORY "${STAGE}" OR NOT ARCHIVE)
  message(FATAL_ERROR "zip-archive: STAGE='${STAGE}' must name a folder, and ARCHIVE an archive")
endif()
source_date_epoch("${SOURCE_DIR}" epoch)

file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT entries)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${STAGE}/${entry}")
    file(CHMOD "${STAGE}/${entry}" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${STAGE}/${entry}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
execute_process(COMMAND touch --no-dereference --date=@${epoch} ${entries}
    WORKING_DIRECTORY "${STAGE}" COMMAND_ERROR_IS_FATAL ANY)

# -X: no owners or Unix times. Each folder is named, so none is recursed
# into. zip writes local times: UTC here.
set(options -X -q)
if(DOS)
  list(APPEND options -k)
endif()
file(REMOVE "${ARCHIVE}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 LC_ALL=C
                        "${ZIP}" ${options} "${ARCHIVE}" ${entries}
    WORKING_DIRECTORY "${STAGE}" COMMAND_ERROR_IS_FATAL ANY)
