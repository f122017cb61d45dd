// The one-line message that tells the user why a value cell is not used,
// shared by the platforms whose cell can be refused.
#ifndef SETBYTE_PLATFORM_REFUSAL_H
#define SETBYTE_PLATFORM_REFUSAL_H

#include "cell_status.h"
#include "text.h"

namespace platform {

// Which cell was refused: its name as bytes (a POSIX path, or UTF-8), and
// whether it is the default one, which a user may replace with a cell of
// their own.
struct CellName {
    Text name;
    bool is_default;
};

// Writes "PROGRAM: value cell NAME: REASON" as one line of standard error.
// Control characters, line separators and bidirectional controls in NAME
// are shown escaped (\xNN), so that a name can neither break the line, send
// codes to a terminal nor reorder the text; so is a backslash before an x,
// so that no two names are shown alike. Returns `status`.
CellStatus tell_refusal(CellName cell, CellStatus status);

// The longest message; a longer cell name is cut short, ending in "\x...",
// which no name is shown as.
// The line is composed on the stack, which may be as small as 8 KiB.
constexpr unsigned max_refusal_length = 1024;

// Composes the message of tell_refusal into `text`; returns its length.
// `system_words` is what the system says of status.system_error.
unsigned compose_refusal(CellName cell, CellStatus status, Text system_words,
                         char (&text)[max_refusal_length]);

// Supplied by each platform that uses tell_refusal:

// The system's own words for `error`, without a closing full stop.
Text system_error_words(unsigned long error, char (&buffer)[256]);

// Writes `line` and a line end to standard error in one piece.
void write_error_line(Text line);

}  // namespace platform

#endif
