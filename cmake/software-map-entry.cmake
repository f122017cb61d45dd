# Makes the FreeDOS package's software-map entry (APPINFO\SETBYTE.LSM)
# from cmake/setbyte.lsm.in, naming the publisher that
# cmake/maintainer.cmake names when the package is built.
#
#   cmake -DPROJECT_VERSION=1.0.0 -DSETBYTE_RELEASE_DATE=YYYY-MM-DD
#         -DLICENSE=LICENSE -DOUTPUT=SETBYTE.LSM -P software-map-entry.cmake

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/maintainer.cmake)
file(STRINGS "${LICENSE}" SETBYTE_COPYING_POLICY LIMIT_COUNT 1)
configure_file(${CMAKE_CURRENT_LIST_DIR}/setbyte.lsm.in "${OUTPUT}" @ONLY)
