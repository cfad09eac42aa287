// The spin message handler: any bytes, any length, alone and in sequences.
#include "fuzz/fuzz_main.h"

BRINDLEMOOR_FUZZ_TARGET(fuzzing::SpinMessages)
