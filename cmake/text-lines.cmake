# Reading a text file as a CMake list of lines, and writing text back.
#
# A list splits at ";" and keeps a "[...]" or a "\;" together, so these
# characters are stood in for by control characters while the lines are
# worked on, and put back by write_text_file.

string(ASCII 1 text_backslash)
string(ASCII 2 text_semicolon)
string(ASCII 3 text_open_bracket)
string(ASCII 4 text_close_bracket)

function(read_text_lines path out)
  file(READ "${path}" text)
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\\" "${text_backslash}" text "${text}")
  string(REPLACE ";" "${text_semicolon}" text "${text}")
  string(REPLACE "[" "${text_open_bracket}" text "${text}")
  string(REPLACE "]" "${text_close_bracket}" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Puts back the characters that read_text_lines stood in for.
function(decode_text text out)
  string(REPLACE "${text_backslash}" "\\" text "${text}")
  string(REPLACE "${text_semicolon}" ";" text "${text}")
  string(REPLACE "${text_open_bracket}" "[" text "${text}")
  string(REPLACE "${text_close_bracket}" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes TEXT (lines read by read_text_lines, joined with "\n") to PATH, with
# CR LF line ends when the third argument is CRLF.
function(write_text_file path text)
  decode_text("${text}" text)
  if(ARGV2 STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  file(WRITE "${path}" "${text}")
endfunction()
