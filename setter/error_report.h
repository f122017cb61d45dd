// The report of a run-time error, which setbyte shows before it ends.
#ifndef SETBYTE_SETTER_ERROR_REPORT_H
#define SETBYTE_SETTER_ERROR_REPORT_H

// The C header: it needs nothing of a hosted C++ library.
#include <stdint.h>

#include "platform.h"

namespace setter {

// An error number and the program location that raised it.
struct RunTimeError {
    unsigned short number;
    int32_t location;
};

// The longest report: "Error", the error number's field (a sign position and
// up to 5 digits), " at pgm-ctr:" and the location's field (a sign position
// and up to 10 digits).
constexpr unsigned max_report_length = 5 + 6 + 12 + 11;

struct ErrorReport {
    unsigned length = 0;
    char text[max_report_length];
};

// Composes the report of `error`, for example "Error 6 at pgm-ctr: 356".
void compose_error_report(RunTimeError error, ErrorReport& report);

// Shows the report of `error` on the user's screen.
void show_run_time_error(RunTimeError error);

}  // namespace setter

#endif
