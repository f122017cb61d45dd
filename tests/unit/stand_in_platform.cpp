#include "stand_in_platform.h"

#include "platform.h"

namespace stand_in {

namespace {
Platform platform_state;
}

Platform& current() { return platform_state; }
void reset(Settings settings) {
    platform_state = Platform{};
    platform_state.settings = std::move(settings);
}

ProcessEnded run_program() {
    try {
        platform::program_main();
    } catch (const ProcessEnded& end) {
        return end;
    }
}

}  // namespace stand_in

using stand_in::current;

bool platform::next_tail_byte(unsigned char& byte) {
    if (current().tail_bytes_read == current().settings.tail.size()) return false;
    byte = static_cast<unsigned char>(current().settings.tail[current().tail_bytes_read++]);
    return true;
}

bool platform::store_cell(unsigned char value) {
    if (!current().settings.store_succeeds) return false;
    current().stored = value;
    return true;
}

bool platform::system_is_new_enough() { return current().settings.new_enough; }
bool platform::memory_suffices() { return current().settings.memory_suffices; }

void platform::write_standard_output(Text message) {
    current().standard_output.append(message.bytes, message.length);
}

void platform::show_error_report(Text report) {
    current().reports.emplace_back(report.bytes, report.length);
}

void platform::exit_on_any_version() { throw stand_in::ProcessEnded{0, true}; }
void platform::exit_process(unsigned char status) { throw stand_in::ProcessEnded{status, false}; }
