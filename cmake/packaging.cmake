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

# The man pages, with the version and date of this release, compressed as
# Debian wants them (gzip -9n: no name, no time stamp).
set(man_pages)
foreach(page setbyte.1 getbyte.1)
  configure_file(man/${page}.in ${release_dir}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${release_dir}/man/${page}.gz
      COMMAND ${GZIP} -9nkf ${release_dir}/man/${page}
      DEPENDS ${release_dir}/man/${page}
      VERBATIM)
  list(APPEND man_pages ${release_dir}/man/${page}.gz)
endforeach()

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

install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${release_dir}/copyright ${release_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(SETBYTE_STATIC)
  install(FILES cmake/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${PROJECT_NAME})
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
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

include(cmake/archives.cmake)
