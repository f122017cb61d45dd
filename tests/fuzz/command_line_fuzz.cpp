// The Windows command tail, from the command line as the system gives it to
// the bytes the setter reads, against a model of the rules: the program
// name ends at the first blank or tab that an even number of double quotes
// stand before; the tail is all that follows, that blank or tab included,
// each ASCII character as its byte and every other one as a question mark.
#include <string>

#include "command_line.h"
#include "fuzz_target.h"
#include "platform.h"

namespace {

std::string model(const std::u16string& line) {
    std::size_t quotes = 0, end = 0;
    for (; end < line.size(); ++end) {
        if ((line[end] == u' ' || line[end] == u'\t') && quotes % 2 == 0) break;
        if (line[end] == u'"') ++quotes;
    }
    std::string tail;
    for (std::size_t at = end; at < line.size(); ++at)
        tail += line[at] <= 0x7F ? static_cast<char>(line[at]) : '?';
    return tail;
}

}  // namespace

// The input: the command line in UTF-16 units, low byte first, up to the
// first unit 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string line;
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        const char16_t unit = static_cast<char16_t>(data[at] | data[at + 1] << 8);
        if (unit == 0) break;
        line += unit;
    }
    const std::wstring wide(line.begin(), line.end());

    platform::windows::start_command_tail(wide.c_str());
    std::string tail;
    for (unsigned char byte; platform::next_tail_byte(byte);) tail += static_cast<char>(byte);
    FUZZ_REQUIRE(tail == model(line));
    // Used up, the tail stays so.
    unsigned char byte = 0;
    FUZZ_REQUIRE(!platform::next_tail_byte(byte));
    return 0;
}
