# What a release is made of: the man pages, the source tarball and the
# Debian packages on top of it (built from debian/ by dpkg-buildpackage),
# the DOS and Windows archives (cmake/archives.cmake), and their checksums:
#
#   cmake --build build --target release   # all of those, and SHA256SUMS

# The newest entry of CHANGELOG.md is this release: it must carry the
# project's version, and its date dates the man pages.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release REGEX "^## " LIMIT_COUNT 1)
string(REGEX MATCH "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$" release_matched "${release}")
if(NOT release_matched OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md: the newest entry must be headed "
          "'## ${PROJECT_VERSION} (YYYY-MM-DD)', not '${release}'")
endif()
set(SETBYTE_RELEASE_DATE ${CMAKE_MATCH_2})

include(cmake/reproducible.cmake)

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
add_custom_target(man_pages ALL DEPENDS ${man_pages})

# Each install makes its pages for the prefix that it installs into, in a
# folder named after where they go: installs run side by side from one build
# tree (into other prefixes, or by the Debian package's build) never share
# a page.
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
# The bash loadable and the zsh module are installed by their own rules
# (lib/bash, and zsh's module folder).

include(cmake/archives.cmake)

# The release's source tarball, and the Debian packages on top of it, built
# by dpkg-buildpackage from the tarball (cmake/debian-package.cmake), so that
# the build tree and its leftovers stay out of them: build/setbyte-VERSION.tar.gz
# and build/*_VERSION-1_ARCH.deb, named in build/debian-packages.txt.
find_program(DPKG_BUILDPACKAGE dpkg-buildpackage)
set(source_tarball ${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz)
add_custom_target(debian_package
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
            -DWORK_DIR=${release_dir}/debian -DOUTPUT_DIR=${PROJECT_BINARY_DIR}
            -DDPKG_BUILDPACKAGE=${DPKG_BUILDPACKAGE}
            -P ${PROJECT_SOURCE_DIR}/cmake/debian-package.cmake
    BYPRODUCTS ${PROJECT_BINARY_DIR}/${source_tarball} ${PROJECT_BINARY_DIR}/debian-packages.txt
    COMMENT "Building the source tarball and the Debian packages with dpkg-buildpackage"
    VERBATIM)

# All of them, and SHA256SUMS for them.
set(release_files ${source_tarball} SETBYTE.ZIP ${PROJECT_NAME}-${PROJECT_VERSION}-windows.zip)
add_custom_target(release
    COMMAND ${CMAKE_COMMAND} -DDIR=${PROJECT_BINARY_DIR} "-DFILES=${release_files}"
            -DNAMED_IN=debian-packages.txt -P ${PROJECT_SOURCE_DIR}/cmake/checksums.cmake
    BYPRODUCTS ${PROJECT_BINARY_DIR}/SHA256SUMS
    COMMENT "Writing SHA256SUMS for the release files"
    VERBATIM)
add_dependencies(release debian_package dos_archive windows_archive)
