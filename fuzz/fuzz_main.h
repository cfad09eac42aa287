// The libFuzzer entry of one target of fuzz/harness.h: a finding the harness sees (a broken
// expectation, an error box for an error that is not the layer's own) aborts, so libFuzzer keeps
// the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

#define BRINDLEMOOR_FUZZ_TARGET(function)                                          \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {    \
        try {                                                                      \
            fuzzing::RunInput(function, data, size);                               \
        } catch (const fuzzing::Broken& e) {                                       \
            std::fprintf(stderr, "==fuzz== broken expectation: %s\n", e.what()); \
            std::abort();                                                          \
        }                                                                          \
        return 0;                                                                  \
    }
