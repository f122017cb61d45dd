// setbyte's run-time error report against the same report written by
// printf: for every error number and location.
#include <cstring>
#include <string>

#include "error_report.h"
#include "platform.h"
#include "fuzz_target.h"

// Not called: the target composes the report without showing it.
void platform::show_error_report(Text) {}

namespace {

// The sign position and the digits of the magnitude.
std::string number_field(long long number) {
    char field[24];
    std::snprintf(field, sizeof field, "%c%lld", number < 0 ? '-' : ' ', number < 0 ? -number : number);
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[6] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    setter::RunTimeError error;
    std::memcpy(&error.number, bytes, sizeof error.number);
    std::memcpy(&error.location, bytes + 2, sizeof error.location);

    std::string expected = "Error" + number_field(error.number);
    if (error.number < 256 && error.location != 0)
        expected += " at pgm-ctr:" + number_field(error.location);

    setter::ErrorReport report;
    compose_error_report(error, report);
    FUZZ_REQUIRE(report.length <= setter::max_report_length);
    FUZZ_REQUIRE(std::string(report.text, report.length) == expected);
    return 0;
}
