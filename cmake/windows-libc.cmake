# The C library the Windows programs are linked with: mingw-w64's, linked
# statically, so that no DLL beyond the system's own is needed; with
# address space layout randomisation and no-execute data. libssp: the stack
# protector's run-time support under mingw-w64.
add_library(setbyte_libc INTERFACE)
target_link_options(setbyte_libc INTERFACE -static -s
    -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
target_link_libraries(setbyte_libc INTERFACE setbyte_fortify advapi32 ssp)

# Links the program TARGET with that library, by the C++ driver.
function(setbyte_link_libc target)
  set_property(TARGET ${target} PROPERTY LINKER_LANGUAGE CXX)
endfunction()
