// The registry file parser, its writer and the Program Files lookup.
#include "fuzz/fuzz_main.h"

BRINDLEMOOR_FUZZ_TARGET(fuzzing::RegistryText)
