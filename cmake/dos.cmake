# DOS .COM programs, assembled with nasm (platform/dos/programs.cmake).
# The project's C++ compiler is the host's own; nothing is built with it.
set(CMAKE_SYSTEM_NAME Generic)
set(SETBYTE_PLATFORM dos CACHE STRING "The platform layer to build")
