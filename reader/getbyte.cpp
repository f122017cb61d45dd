// getbyte: ends with the value cell's byte as its exit code. Its command
// line is not looked at.
#include "platform.h"

namespace {

unsigned char exit_status_for(platform::CellStatus read, unsigned char value) {
    switch (read.kind) {
        case platform::CellStatus::Kind::done: return value;
        case platform::CellStatus::Kind::missing: return 0;  // never written
        case platform::CellStatus::Kind::refused: break;
    }
    return platform::failure_status;
}

}  // namespace

const char platform::program_name[] = "getbyte";

// The cell could not be read. 255 is also a value the cell can hold: the
// message on standard error is what tells the two apart.
const unsigned char platform::failure_status = 255;

unsigned char platform::program_main() {
    unsigned char value;
    const platform::CellStatus read = platform::read_cell(value);
    return exit_status_for(read, value);
}
