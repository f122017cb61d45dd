# Builds the Debian source and binary packages with dpkg-buildpackage from
# a copy of the checkout's files: those that git tracks and those it would
# track (not ignored), as they are in the working tree. WORK_DIR then holds
# the source package, the binary package and their .changes; the binary
# package is copied to OUTPUT_DIR.
#
#   cmake -DSOURCE_DIR=. -DWORK_DIR=build/release/debian -DPACKAGE=NAME.deb
#         -DOUTPUT_DIR=build -DDPKG_BUILDPACKAGE=dpkg-buildpackage
#         -P debian-package.cmake
#
# The package's files are dated SOURCE_DATE_EPOCH (cmake/source-date.cmake).

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/source-date.cmake)

if(NOT DPKG_BUILDPACKAGE)
  message(FATAL_ERROR "dpkg-buildpackage not found: it builds the Debian package "
          "(Debian: dpkg-dev and debhelper)")
endif()
source_date_epoch("${SOURCE_DIR}" epoch)

execute_process(COMMAND git -C "${SOURCE_DIR}" ls-files --cached --others --exclude-standard
    OUTPUT_VARIABLE files RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${SOURCE_DIR} is not a git checkout: build the package there with "
          "dpkg-buildpackage -us -uc -b")
endif()
# git quotes a name with unusual characters; the project has none.
if(files MATCHES "(^|\n)[\"]|;")
  message(FATAL_ERROR "a file name that git quotes, or with a ';', cannot be copied here")
endif()
string(REGEX REPLACE "\n$" "" files "${files}")
string(REPLACE "\n" ";" files "${files}")

set(tree "${WORK_DIR}/source")
file(REMOVE_RECURSE "${WORK_DIR}")
foreach(file IN LISTS files)
  # A file deleted in the working tree but not yet in git is left out.
  if(EXISTS "${SOURCE_DIR}/${file}" OR IS_SYMLINK "${SOURCE_DIR}/${file}")
    get_filename_component(folder "${tree}/${file}" DIRECTORY)
    file(COPY "${SOURCE_DIR}/${file}" DESTINATION "${folder}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                        "${DPKG_BUILDPACKAGE}" -us -uc
    WORKING_DIRECTORY "${tree}" COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE "${WORK_DIR}/${PACKAGE}" "${OUTPUT_DIR}/${PACKAGE}")
