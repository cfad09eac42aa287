// The terms of service the installer shows.
#pragma once

#include <array>

namespace installer {

// One entry per line of the terms memo.
extern const std::array<const char*, 59> TermsOfService;

}  // namespace installer
