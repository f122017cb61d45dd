# Building the DOS test tools, .COM programs, with the host's own g++ and
# binutils.
#
# g++ -m16 emits real-mode code with operand and address size prefixes, so
# the tools need a 386 or later; DOSBox, where they run, emulates one.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_CXX_COMPILER g++)
# The default i686 would emit CMOV, which a 386 lacks.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -nostdlib -fno-pic -fno-pie \
-fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit \
-fno-stack-protector -fcf-protection=none -fno-asynchronous-unwind-tables \
-fno-unwind-tables -mgeneral-regs-only -mpreferred-stack-boundary=2 \
-ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments")

# Nothing can be linked without the project's own start-up code.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
