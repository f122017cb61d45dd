# What a release is made of: the man pages, the documents that a Debian
# package needs, the package itself (cpack -G DEB, or just cpack) and the
# DOS and Windows archives (cmake/archives.cmake).

# The newest entry of CHANGELOG.md is this release: it must carry the
# project's version, and its date dates the man pages.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release REGEX "^## " LIMIT_COUNT 1)
string(REGEX MATCH "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$" release_matched "${release}")
if(NOT release_matched OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md: the newest entry must be headed "
          "'## ${PROJECT_VERSION} (YYYY-MM-DD)', not '${release}'")
endif()
set(SETBYTE_RELEASE_DATE ${CMAKE_MATCH_2})

set(SETBYTE_MAINTAINER "The setbyte authors <setbyte@example.org>" CACHE STRING
    "Maintainer of the Debian package and of its changelog: Name <address>")

find_program(GZIP gzip REQUIRED)
set(release_dir ${PROJECT_BINARY_DIR}/release)

# The man pages, with the version and date of this release: made by the
# build for the configured prefix (to read and check them), and made again
# by each install for the prefix that it installs into.
set(man_pages_for_prefix ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DVERSION=${PROJECT_VERSION} -DDATE=${SETBYTE_RELEASE_DATE} -DGZIP=${GZIP})
set(man_pages_script -P ${PROJECT_SOURCE_DIR}/cmake/man-pages.cmake)
set(man_sources man/setbyte.1.in man/getbyte.1.in cmake/man-pages.cmake)
add_custom_command(OUTPUT ${release_dir}/man/setbyte.1 ${release_dir}/man/getbyte.1
    COMMAND ${man_pages_for_prefix} -DOUTPUT=${release_dir}/man -DPREFIX=${CMAKE_INSTALL_PREFIX}
            ${man_pages_script}
    DEPENDS ${man_sources}
    VERBATIM)
set(man_pages ${release_dir}/man/setbyte.1 ${release_dir}/man/getbyte.1)

# The copyright file in Debian's machine-readable format, from LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright (\\([cC]\\) )?" "" SETBYTE_COPYRIGHT "${copyright_line}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" license "${license}")
string(REGEX REPLACE "\n+$" "" license "${license}")
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " SETBYTE_LICENSE_TEXT " ${license}")
configure_file(cmake/debian/copyright.in ${release_dir}/copyright @ONLY)

# The Debian changelog, made from CHANGELOG.md.
add_custom_command(OUTPUT ${release_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
            -DPACKAGE=${PROJECT_NAME} -DMAINTAINER=${SETBYTE_MAINTAINER}
            -DGZIP=${GZIP} -DOUTPUT=${release_dir}/changelog.gz
            -P ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
    DEPENDS CHANGELOG.md cmake/debian-changelog.cmake cmake/text-lines.cmake
    VERBATIM)

add_custom_target(release_documents ALL DEPENDS ${man_pages} ${release_dir}/changelog.gz)

# Each install makes its pages for the prefix that it installs into, in a
# folder named after where they go: installs run side by side from one build
# tree (into other prefixes, or by cpack) never share a page.
if(IS_ABSOLUTE "${CMAKE_INSTALL_MANDIR}")
  set(man_destination ${CMAKE_INSTALL_MANDIR}/man1)
else()
  set(man_destination "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1")
endif()
# The commands' words as bracket arguments of the install script.
foreach(words man_pages_for_prefix man_pages_script)
  set(${words}_in_script)
  foreach(word IN LISTS ${words})
    string(APPEND ${words}_in_script " [[${word}]]")
  endforeach()
endforeach()
string(CONFIGURE [[
  string(SHA256 destination_key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(pages "@release_dir@/installed-man/${destination_key}")
  execute_process(COMMAND @man_pages_for_prefix_in_script@
                          "-DPREFIX=${CMAKE_INSTALL_PREFIX}" "-DOUTPUT=${pages}"
                          @man_pages_script_in_script@
                  COMMAND_ERROR_IS_FATAL ANY)
  file(INSTALL DESTINATION "@man_destination@" TYPE FILE
       FILES "${pages}/setbyte.1.gz" "${pages}/getbyte.1.gz")
]] install_man_pages @ONLY)
setbyte_note_new_folders(${CMAKE_INSTALL_MANDIR}/man1)
install(CODE "${install_man_pages}")
setbyte_install(FILES ${release_dir}/copyright ${release_dir}/changelog.gz
                DESTINATION ${CMAKE_INSTALL_DOCDIR})
# lintian reads the override in the package only: cpack installs it, a
# plain install does not.
if(SETBYTE_STATIC)
  setbyte_install(FILES cmake/debian/lintian-overrides
                  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${PROJECT_NAME}
                  COMPONENT package EXCLUDE_FROM_ALL)
endif()
# The bash loadable and the zsh module are installed by their own rules
# (lib/bash, and zsh's module folder), so the package takes them in with
# everything else that is installed.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_CONTACT ${SETBYTE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION [[
setbyte stores a number from 0 to 255 in a one-byte value cell that outlives
the process; a later getbyte ends with that byte as its exit code, so that a
later step of a shell script can branch on an earlier step's decision.

Both programs cost no more than starting a program that does nothing, never
wrap a number around, and refuse a cell that another user could have planted.
The package also holds both as bash loadable builtins and as a zsh module.]])
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# What the package holds: every file of a plain install, and the package's
# own; not the install_record component.
set(CPACK_INSTALL_CMAKE_PROJECTS
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} Unspecified /
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} package /)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

include(cmake/archives.cmake)
