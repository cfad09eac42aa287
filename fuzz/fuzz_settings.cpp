// Start-up with any bytes in settings.txt or a casino table, then spins, the recognizer, teach and close.
#include "fuzz/fuzz_main.h"

BRINDLEMOOR_FUZZ_TARGET(fuzzing::SettingsFiles)
