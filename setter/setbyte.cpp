// setbyte: stores the number in its command tail, 0 to 255, in the value
// cell. Every byte of the tail that is not a decimal digit is passed over.

// The C header: it needs nothing of a hosted C++ library.
#include <stdint.h>

#include "command_tail.h"
#include "decimal_conversion.h"
#include "error_report.h"
#include "platform.h"

namespace {

constexpr short largest_storable = 255;

// Where the conversion overflow is raised, as the error report shows it.
constexpr int32_t conversion_check_location = 356;

// Every end but a refused store, a run-time error's included.
constexpr unsigned char normal_status = 0;

}  // namespace

const char platform::program_name[] = "setbyte";

// The store was refused, a failure that must not pass for success.
const unsigned char platform::failure_status = 1;

unsigned char platform::program_main() {
    setter::TailBuffer tail;
    setter::read_command_tail(tail);
    setter::DigitString digits;
    setter::collect_digits(tail, digits);
    if (digits.length == 0) return normal_status;

    const setter::Conversion conversion = setter::convert_decimal(digits);
    if (conversion.error != 0) {
        setter::show_run_time_error({conversion.error, conversion_check_location});
        return normal_status;
    }
    if (conversion.value > largest_storable) return normal_status;

    const platform::CellStatus store =
        platform::store_cell(static_cast<unsigned char>(conversion.value));
    if (store.kind == platform::CellStatus::Kind::refused) return platform::failure_status;
    return normal_status;
}
