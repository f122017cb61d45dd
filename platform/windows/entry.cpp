// Process start and end on Windows.
#include <windows.h>

#include "command_line.h"
#include "platform.h"

int main() {
    platform::windows::start_command_tail(GetCommandLineW());
    ExitProcess(platform::program_main());
}
