// The libFuzzer entry of one target of fuzz/harness.h: a broken expectation aborts, so libFuzzer
// keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

#define BRINDLEMOOR_FUZZ_TARGET(function)                                          \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {    \
        try {                                                                      \
            function(data, size);                                                  \
        } catch (const fuzzing::Broken& e) {                                       \
            std::fprintf(stderr, "==fuzz== broken expectation: %s\n", e.what()); \
            std::abort();                                                          \
        }                                                                          \
        return 0;                                                                  \
    }
