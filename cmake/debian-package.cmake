# Builds the Debian source and binary packages with dpkg-buildpackage, as
# 3.0 (quilt) on top of the release's source tarball: the tarball is made
# in OUTPUT_DIR (cmake/source-tarball.cmake), taken as the package's
# .orig.tar.gz and unpacked in WORK_DIR, and built there. WORK_DIR then
# holds the source package, the binary packages and their .changes; the
# binary packages are copied to OUTPUT_DIR, their names listed in
# OUTPUT_DIR/debian-packages.txt.
#
#   cmake -DSOURCE_DIR=. -DVERSION=1.0.0 -DWORK_DIR=build/release/debian
#         -DOUTPUT_DIR=build -DDPKG_BUILDPACKAGE=dpkg-buildpackage
#         -P debian-package.cmake
#
# Every file of the packages is dated SOURCE_DATE_EPOCH, or the newest
# entry of debian/changelog, as dpkg-buildpackage dates them itself.

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/source-date.cmake)

if(NOT DPKG_BUILDPACKAGE)
  message(FATAL_ERROR "dpkg-buildpackage not found: it builds the Debian package "
          "(Debian: dpkg-dev and debhelper)")
endif()
source_date_epoch("${SOURCE_DIR}" epoch)

set(tarball "${OUTPUT_DIR}/setbyte-${VERSION}.tar.gz")
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                        ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DVERSION=${VERSION}
                        -DOUTPUT=${tarball} -P ${CMAKE_CURRENT_LIST_DIR}/source-tarball.cmake
    COMMAND_ERROR_IS_FATAL ANY)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY_FILE "${tarball}" "${WORK_DIR}/setbyte_${VERSION}.orig.tar.gz")
execute_process(COMMAND tar -xzf "${tarball}" WORKING_DIRECTORY "${WORK_DIR}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                        "${DPKG_BUILDPACKAGE}" -us -uc
    WORKING_DIRECTORY "${WORK_DIR}/setbyte-${VERSION}" COMMAND_ERROR_IS_FATAL ANY)

file(GLOB packages RELATIVE "${WORK_DIR}" "${WORK_DIR}/*.deb")
list(SORT packages)
set(names "")
foreach(package IN LISTS packages)
  file(COPY_FILE "${WORK_DIR}/${package}" "${OUTPUT_DIR}/${package}")
  string(APPEND names "${package}\n")
endforeach()
file(WRITE "${OUTPUT_DIR}/debian-packages.txt" "${names}")
