// A feed run fed arbitrary bodies (and failures) by a loopback server, then the close.
#include "fuzz/fuzz_main.h"

BRINDLEMOOR_FUZZ_TARGET(fuzzing::FeedBodies)
