#include "error_report.h"

#include "platform.h"

namespace setter {

namespace {

// Appends a number field: a sign position (blank or "-"), then the digits of
// the magnitude without leading zeros.
void append_number_field(int32_t number, ErrorReport& report) {
    report.text[report.length++] = number < 0 ? '-' : ' ';
    // Negated in unsigned arithmetic, so that the most negative number works.
    uint32_t magnitude = static_cast<uint32_t>(number);
    if (number < 0) magnitude = 0U - magnitude;
    char digits[10];
    unsigned count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count != 0) report.text[report.length++] = digits[--count];
}

void append_text(platform::Text text, ErrorReport& report) {
    for (unsigned i = 0; i < text.length; ++i) report.text[report.length++] = text.bytes[i];
}

}  // namespace

void compose_error_report(RunTimeError error, ErrorReport& report) {
    report.length = 0;
    append_text(platform::literal("Error"), report);
    append_number_field(error.number, report);
    if (error.number < 256 && error.location != 0) {
        append_text(platform::literal(" at pgm-ctr:"), report);
        append_number_field(error.location, report);
    }
}

void show_run_time_error(RunTimeError error) {
    ErrorReport report;
    compose_error_report(error, report);
    platform::show_error_report(platform::Text{report.text, report.length});
}

}  // namespace setter
