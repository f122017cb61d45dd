// getbyte: ends with the value cell's byte as its exit code. Its command
// line is not looked at.
#include "platform.h"

namespace {

// The cell could not be read. 255 is also a value the cell can hold: the
// message on standard error is what tells the two apart.
constexpr unsigned char read_failed_status = 255;

}  // namespace

const char platform::program_name[] = "getbyte";

void platform::program_main() {
    unsigned char value;
    if (!platform::read_cell(value)) platform::exit_process(read_failed_status);
    platform::exit_process(value);
}
