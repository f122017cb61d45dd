// Text for the user: the error report, on standard error.
#include <windows.h>

#include "output.h"
#include "platform.h"

namespace {

constexpr WORD light_grey_on_black = 0x07;

}  // namespace

// On a console the report starts a row of its own in light grey on black,
// and the console's own colours come back after it; the cursor stays after
// the report. Anywhere else it is one plain line.
void platform::show_error_report(Text report) {
    const HANDLE error_output = GetStdHandle(STD_ERROR_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO console;
    if (!GetConsoleScreenBufferInfo(error_output, &console)) {
        windows_output::write_ascii(error_output, report.bytes, report.length);
        windows_output::write_ascii(error_output, "\r\n", 2);
        return;
    }
    windows_output::write_ascii(error_output, "\r\n", 2);
    SetConsoleTextAttribute(error_output, light_grey_on_black);
    windows_output::write_ascii(error_output, report.bytes, report.length);
    SetConsoleTextAttribute(error_output, console.wAttributes);
}
