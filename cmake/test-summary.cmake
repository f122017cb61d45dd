include_guard(GLOBAL)

# The test command's output ends with the suite's own summary: how many test
# cases ran, which were skipped and why, and which parts configure left out
# (ctest's --output-on-failure shows neither), so that a green run on a
# machine that lacks a package or a privilege is not taken for a full one.
# ctest runs the CTEST_CUSTOM_POST_TEST commands of the build folder's
# CTestCustom.cmake after its own summary.
file(WRITE ${PROJECT_BINARY_DIR}/CTestCustom.cmake
    "set(CTEST_CUSTOM_POST_TEST \"bash \\\"${PROJECT_SOURCE_DIR}/tests/summary\\\" \\\"${PROJECT_BINARY_DIR}\\\"\")\n")

# The lines of the parts left out, one a line, written once the whole
# project is configured.
function(setbyte_write_left_out)
  get_property(lines GLOBAL PROPERTY SETBYTE_LEFT_OUT)
  list(TRANSFORM lines APPEND "\n")
  list(JOIN lines "" text)
  file(WRITE ${PROJECT_BINARY_DIR}/left-out.txt "${text}")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL setbyte_write_left_out)
