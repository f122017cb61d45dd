# Who publishes a package, named as "Name <address>" in the Debian
# package's Maintainer field, in its changelog and in the FreeDOS entry's
# Author and Maintained-by. As Debian's own tools (dch, debmake) do, it is
# taken from DEBFULLNAME and DEBEMAIL; where they are unset, the reserved
# example address stands in, which is fine for a local build and wrong for
# a published one. SETBYTE_PRIMARY_SITE is where the publisher offers the
# FreeDOS package (the entry's Primary-site).
#
#   include(cmake/maintainer.cmake)    sets SETBYTE_MAINTAINER and
#                                      SETBYTE_PRIMARY_SITE
#   cmake -P cmake/maintainer.cmake    writes the maintainer on standard output

set(SETBYTE_MAINTAINER_NAME "The setbyte authors")
set(SETBYTE_MAINTAINER_ADDRESS "setbyte@example.org")
if(NOT "$ENV{DEBFULLNAME}" STREQUAL "")
  set(SETBYTE_MAINTAINER_NAME "$ENV{DEBFULLNAME}")
endif()
# DEBEMAIL may carry the name too, as "Name <address>".
if("$ENV{DEBEMAIL}" MATCHES "^(.*[^ ]) *<([^>]*)>$")
  if("$ENV{DEBFULLNAME}" STREQUAL "")
    set(SETBYTE_MAINTAINER_NAME "${CMAKE_MATCH_1}")
  endif()
  set(SETBYTE_MAINTAINER_ADDRESS "${CMAKE_MATCH_2}")
elseif(NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(SETBYTE_MAINTAINER_ADDRESS "$ENV{DEBEMAIL}")
endif()
set(SETBYTE_MAINTAINER "${SETBYTE_MAINTAINER_NAME} <${SETBYTE_MAINTAINER_ADDRESS}>")
set(SETBYTE_PRIMARY_SITE "https://example.org/setbyte/")
if(NOT "$ENV{SETBYTE_PRIMARY_SITE}" STREQUAL "")
  set(SETBYTE_PRIMARY_SITE "$ENV{SETBYTE_PRIMARY_SITE}")
endif()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${SETBYTE_MAINTAINER}")
endif()
