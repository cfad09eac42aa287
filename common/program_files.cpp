#include "common/program_files.h"

#include "vcl/registry.h"

vcl::String GetProgramFilesDir() {
    vcl::TRegistry reg;
    reg.RootKey = vcl::HKEY_LOCAL_MACHINE;
    // Read access only: a user who may not write the registry still gets the folder.
    reg.OpenKeyReadOnly("SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
    return reg.ReadString("ProgramFilesDir");
}
