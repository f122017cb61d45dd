# The .COM programs (platform/dos/dos_program.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/dos_program.cmake)

dos_program(setbyte setter/setbyte.cpp ${SETTER_SOURCES})
dos_program(getbyte reader/getbyte.cpp)
