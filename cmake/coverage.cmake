# The coverage target, in a build made with --coverage (the coverage
# preset): after the tests have run, prints the lines and then the branches
# of the programs' own code that they reached, file by file.
if(NOT CMAKE_CXX_FLAGS MATCHES "--coverage")
  return()
endif()
find_program(GCOVR gcovr)
if(NOT GCOVR)
  setbyte_left_out("gcovr not found (Debian: gcovr): the coverage target is left out")
  return()
endif()
set(coverage_options --root ${PROJECT_SOURCE_DIR} --object-directory ${PROJECT_BINARY_DIR}
    --filter ${PROJECT_SOURCE_DIR}/platform/ --filter ${PROJECT_SOURCE_DIR}/setter/
    --filter ${PROJECT_SOURCE_DIR}/reader/)
add_custom_target(coverage
    COMMAND ${GCOVR} ${coverage_options}
    COMMAND ${GCOVR} ${coverage_options} --branches
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Lines, then branches, reached by the tests run since the counts were last cleared"
    VERBATIM)
