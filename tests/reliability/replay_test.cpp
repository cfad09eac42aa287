// Every seed of the fuzz corpora and every kept crash input, run through its fuzz target
// (fuzz/harness.h) in the ordinary build and in the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/harness.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs(const std::string& target) {
    std::vector<fs::path> files;
    for (const char* folder : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(BRINDLEMOOR_SOURCE_DIR) / "fuzz" / folder / target;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class Replay : public ::testing::TestWithParam<fuzzing::Target> {};

TEST_P(Replay, EveryKeptInputRunsClean) {
    const fuzzing::Target& target = GetParam();
    const std::vector<fs::path> files = Inputs(target.name);
    ASSERT_FALSE(files.empty()) << "no seeds for " << target.name;
    for (const fs::path& file : files) {
        const std::string bytes = testsupport::ReadFile(file);
        try {
            target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        } catch (const std::exception& e) {
            ADD_FAILURE() << file << ": " << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, ::testing::ValuesIn(fuzzing::Targets()),
                         [](const ::testing::TestParamInfo<fuzzing::Target>& p) { return std::string(p.param.name); });

}  // namespace
