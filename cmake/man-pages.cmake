# Makes the man pages for an install into PREFIX: OUTPUT/NAME.1 from
# man/NAME.1.in, and OUTPUT/NAME.1.gz compressed as Debian wants it (gzip
# -9n: no name, no time stamp). The pages name files of the install (the
# bash loadable's path), so each install makes them for its own prefix.
#
#   cmake -DSOURCE_DIR=. -DOUTPUT=DIR -DPREFIX=/usr/local -DVERSION=1.0.0
#         -DDATE=YYYY-MM-DD -DGZIP=gzip -P man-pages.cmake

cmake_minimum_required(VERSION 3.20)

# The names that the pages' templates use.
set(CMAKE_INSTALL_PREFIX "${PREFIX}")
set(PROJECT_VERSION "${VERSION}")
set(SETBYTE_RELEASE_DATE "${DATE}")

foreach(page setbyte.1 getbyte.1)
  configure_file("${SOURCE_DIR}/man/${page}.in" "${OUTPUT}/${page}" @ONLY)
  execute_process(COMMAND "${GZIP}" -9nkf "${OUTPUT}/${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
