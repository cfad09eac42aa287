// Runs part of a test in a child process (its own mount namespace, resource limits or death
// must not touch the test process) and hands back what it reports.
#pragma once

#include <string>

#include "support/env.h"

namespace reliability {

using testsupport::ChildResult;
using testsupport::RunInChild;

// Collects failed checks inside a child.
class Checks {
public:
    void operator()(bool ok, const std::string& what) {
        if (!ok) failures_ += what + "\n";
    }
    std::string Result() const { return failures_.empty() ? "ok" : failures_; }

private:
    std::string failures_;
};

}  // namespace reliability
