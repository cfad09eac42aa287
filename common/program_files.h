// The Program Files folder as the registry stores it.
#pragma once

#include "vcl/sysutils.h"

// The value "ProgramFilesDir" under HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows\CurrentVersion", read afresh at every call; empty when the key
// cannot be opened or the value is missing. A value that is not a string raises the
// registry error "Invalid data type for 'ProgramFilesDir'".
vcl::String GetProgramFilesDir();
