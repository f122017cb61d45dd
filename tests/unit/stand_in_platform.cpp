/*
 * Implements the platform services on one global state. The program body takes its tail from the
 * settings there, and its store, reports and error lines are kept for the test to inspect. A test
 * calls reset, then run_program, then reads current.
 */
#include "stand_in_platform.h"

#include <cstdio>

#include "platform.h"
#include "refusal.h"

namespace stand_in {

namespace {
Platform platform_state;
}

Platform& current() { return platform_state; }
void reset(Settings settings) {
    platform_state = Platform{};
    platform_state.settings = std::move(settings);
}

unsigned char run_program() { return platform::program_main(); }

}  // namespace stand_in

using stand_in::current;

bool platform::next_tail_byte(unsigned char& byte) {
    if (current().tail_bytes_read == current().settings.tail.size()) return false;
    byte = static_cast<unsigned char>(current().settings.tail[current().tail_bytes_read++]);
    return true;
}

platform::CellStatus platform::store_cell(unsigned char value) {
    // Only a store that is set to succeed is recorded; a refused one leaves stored as it was.
    if (current().settings.store.kind == CellStatus::Kind::done) current().stored = value;
    return current().settings.store;
}

void platform::show_error_report(Text report) {
    current().reports.emplace_back(report.bytes, report.length);
}

void platform::write_error_line(Text line) {
    current().error_lines.emplace_back(line.bytes, line.length);
}

platform::Text platform::system_error_words(unsigned long error, char (&buffer)[256]) {
    // The longest text is 13 characters plus 20 digits, so it fits and length is never more than
    // was written.
    const int length = std::snprintf(buffer, sizeof buffer, "system error %lu", error);
    return Text{buffer, static_cast<unsigned>(length)};
}
