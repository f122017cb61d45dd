# Paths in the objects (the debug information's file names and compile
# folder) relative to the checkout and the build folder, so that a build
# makes the same bytes wherever they are: a shared object's build ID is a
# hash over its debug information, and stays when that is stripped. Debian's
# build flags map the package's folder too, but leave the mapping out where
# its path holds a blank, which CMake quotes here.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-ffile-prefix-map=/old=new HAVE_FILE_PREFIX_MAP)
if(HAVE_FILE_PREFIX_MAP)
  # Where the two overlap, the build folder's mapping, given last, wins.
  target_compile_options(setbyte_code INTERFACE
      "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
endif()
