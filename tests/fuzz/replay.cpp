// Runs a fuzz target once on each file of the folders or files named, as
// libFuzzer would, without libFuzzer: the seed corpus and every input that
// ever broke a rule, replayed by every test run with any compiler.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "fuzz_target.h"

namespace {

void replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!in.eof() && in.fail()) {
        std::cerr << "replay: " << file << ": cannot be read\n";
        std::exit(2);
    }
    std::cerr << "replay: " << file << '\n';
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    unsigned replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path named = argv[i];
        if (std::filesystem::is_directory(named)) {
            for (const auto& entry : std::filesystem::directory_iterator(named)) {
                replay(entry.path());
                ++replayed;
            }
        } else {
            replay(named);
            ++replayed;
        }
    }
    // A corpus that went missing must not pass as one that holds.
    if (replayed == 0) {
        std::cerr << "replay: no inputs\n";
        return 2;
    }
    return 0;
}
