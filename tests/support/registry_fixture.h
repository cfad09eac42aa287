// Tests with a registry file of their own: $BRINDLEMOOR_REGISTRY points into a temporary folder
// for the test's life.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/env.h"

namespace testsupport {

class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() : file_(dir_ / "registry.reg") { env_.Set("BRINDLEMOOR_REGISTRY", file_); }
    TempDir dir_;
    EnvGuard env_;
    std::string file_;
};

}  // namespace testsupport
