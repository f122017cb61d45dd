# Makes the Debian changelog from CHANGELOG.md, each entry signed by the
# maintainer that cmake/maintainer.cmake names (DEBFULLNAME, DEBEMAIL):
#
#   cmake -DCHANGELOG=CHANGELOG.md -DPACKAGE=setbyte -DOUTPUT=debian/changelog
#         -P cmake/debian-changelog.cmake
#
# CHANGELOG.md has one entry per release, newest first: a heading
# "## VERSION (YYYY-MM-DD)" and a list of "- " items, whose further lines are
# indented. Everything before the first entry is left out. Each release is
# packaged once, on top of its source tarball: Debian revision 1.

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/text-lines.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/maintainer.cmake)

# "Sun, 20 Dec 2026 00:00:00 +0000" for 2026-12-20 (Sakamoto's method for
# the day of the week).
function(rfc2822_date iso_date out)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" matched "${iso_date}")
  if(NOT matched)
    message(FATAL_ERROR "CHANGELOG.md: '${iso_date}' is not a date of the form YYYY-MM-DD")
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(day_names Sun Mon Tue Wed Thu Fri Sat)
  math(EXPR month_index "${month} - 1")
  list(GET month_offsets ${month_index} offset)
  list(GET month_names ${month_index} month_name)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  list(GET day_names ${weekday} day_name)
  set(${out} "${day_name}, ${CMAKE_MATCH_3} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

read_text_lines("${CHANGELOG}" lines)
set(debian "")
set(trailer "")
set(in_entry FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\(([^)]+)\\)$")
    set(version "${CMAKE_MATCH_1}")
    rfc2822_date("${CMAKE_MATCH_2}" date)
    string(APPEND debian "${trailer}${PACKAGE} (${version}-1) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${SETBYTE_MAINTAINER}  ${date}\n\n")
    set(in_entry TRUE)
  elseif(NOT in_entry OR line STREQUAL "")
  elseif(line MATCHES "^- (.*)$")
    string(APPEND debian "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ +(.*)$")
    string(APPEND debian "    ${CMAKE_MATCH_1}\n")
  else()
    message(FATAL_ERROR "CHANGELOG.md: not part of a list of changes: ${line}")
  endif()
endforeach()
if(NOT in_entry)
  message(FATAL_ERROR "CHANGELOG.md has no entry of the form '## VERSION (YYYY-MM-DD)'")
endif()
string(APPEND debian "${trailer}")
string(REPLACE "`" "" debian "${debian}")
string(REGEX REPLACE "\n\n$" "\n" debian "${debian}")

write_text_file("${OUTPUT}" "${debian}")
