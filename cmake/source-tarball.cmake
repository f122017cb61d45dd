# Makes the release's source tarball, OUTPUT (setbyte-VERSION.tar.gz):
# the files that git tracks, as they are in the working tree (the commit's
# own in a clean checkout), under the folder setbyte-VERSION/. The same,
# byte for byte, whoever makes it, wherever and whenever: the entries in the
# order of their names, dated SOURCE_DATE_EPOCH (cmake/source-date.cmake),
# owned by root, with git's modes (0644, 0755 for programs and folders),
# and gzip's header without a name or a time.
#
#   cmake -DSOURCE_DIR=. -DVERSION=1.0.0 -DOUTPUT=build/setbyte-1.0.0.tar.gz
#         -P source-tarball.cmake

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/source-date.cmake)
source_date_epoch("${SOURCE_DIR}" epoch)

# The working tree's tracked files as a commit of their own, which touches
# neither the branch nor the index; none when they are the commit's (git
# may then end with 1). The commit needs an author, whom a builder need not
# have set up: the tarball holds nothing of it.
execute_process(COMMAND git -C "${SOURCE_DIR}" -c user.name=setbyte -c user.email=setbyte@localhost
                        stash create
    OUTPUT_VARIABLE tree OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(tree STREQUAL "")
  set(tree HEAD)
endif()

set(folder setbyte-${VERSION})
get_filename_component(output "${OUTPUT}" ABSOLUTE)
set(stage "${output}.stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
execute_process(COMMAND git -C "${SOURCE_DIR}" archive --format=tar --prefix=${folder}/ -o "${stage}/git.tar" ${tree}
    COMMAND_ERROR_IS_FATAL ANY)
# Unpacked and packed again: git would date the entries by the commit, and
# a umask of the unpacking may have narrowed the modes, which are set here.
execute_process(COMMAND tar -xf git.tar WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C TZ=UTC0
                        tar --create --format=gnu --sort=name --mtime=@${epoch}
                        --owner=0 --group=0 --numeric-owner --mode=u+rw,go=u,go-w
                        --file=source.tar ${folder}
    WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -n -9 -c source.tar OUTPUT_FILE "${output}"
    WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${stage}")
