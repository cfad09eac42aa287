// The files of the installed folder.
#pragma once

#include <array>

namespace installer {

// Names relative to the installed folder (and to the package's "files" folder), in copy order.
extern const std::array<const char*, 242> InstallList;

}  // namespace installer
