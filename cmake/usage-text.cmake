# setbyte_usage_include(PROGRAM OUTPUT): writes OUTPUT, the lines of
# man/PROGRAM.usage as C string literals, one a line, each followed by a
# comma, for an array's initialiser. The usage text is written once there
# (its first line the synopsis, then the description as `help` shows it)
# and taken from there by the bash builtins.
function(setbyte_usage_include program output)
  set(usage_file ${PROJECT_SOURCE_DIR}/man/${program}.usage)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${usage_file})
  file(READ ${usage_file} text)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\",\n\"" text "${text}")
  file(CONFIGURE OUTPUT ${output} CONTENT "\"${text}\",\n" @ONLY)
endfunction()
