// What the fuzz targets share: the entry point that libFuzzer and the
// replay driver call, and a check that ends the run on a broken rule, so
// that either one reports the input that broke it.
#ifndef SETBYTE_TESTS_FUZZ_TARGET_H
#define SETBYTE_TESTS_FUZZ_TARGET_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

#define FUZZ_REQUIRE(condition)                                                      \
    do {                                                                             \
        if (!(condition)) {                                                          \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                            \
        }                                                                            \
    } while (false)

#endif
