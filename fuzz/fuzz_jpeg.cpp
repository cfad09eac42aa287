// The JPEG picture loader: corrupt and cut files raise the picture error.
#include "fuzz/fuzz_main.h"

BRINDLEMOOR_FUZZ_TARGET(fuzzing::Jpeg)
