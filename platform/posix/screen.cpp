// Text for the user: the error report and the refusal of a cell, on
// standard error.
#include <sys/uio.h>
#include <unistd.h>

#include "platform.h"
#include "refusal.h"

namespace {

iovec piece(platform::Text text) { return iovec{const_cast<char*>(text.bytes), text.length}; }

// One writev call, so that the pieces reach a shared terminal or log
// together. There is nothing useful to do if the write fails.
template <unsigned Count>
void write_pieces(int descriptor, const iovec (&pieces)[Count]) {
    [[maybe_unused]] const ssize_t written = writev(descriptor, pieces, Count);
}

}  // namespace

// On a terminal the report starts a row of its own (CR LF, even in column
// 1), in light grey on black, and the rendition is reset after it so that
// later output keeps its own colours; the cursor stays after the report.
// Anywhere else it is one plain line.
void platform::show_error_report(Text report) {
    if (isatty(STDERR_FILENO)) {
        write_pieces(STDERR_FILENO,
                     {piece(literal("\r\n\033[37;40m")), piece(report), piece(literal("\033[0m"))});
    } else {
        write_pieces(STDERR_FILENO, {piece(report), piece(literal("\n"))});
    }
}

void platform::write_error_line(Text line) {
    write_pieces(STDERR_FILENO, {piece(line), piece(literal("\n"))});
}
