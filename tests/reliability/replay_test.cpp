// Every seed of the fuzz corpora and every kept crash input, run through its fuzz target
// (fuzz/harness.h) in the ordinary build and in the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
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
            fuzzing::RunInput(target.run, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        } catch (const std::exception& e) {
            ADD_FAILURE() << file << ": " << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, ::testing::ValuesIn(fuzzing::Targets()),
                         [](const ::testing::TestParamInfo<fuzzing::Target>& p) { return std::string(p.param.name); });

// The program shows a box for any error an event raises and goes on; the harness counts the box
// as a finding unless the error is the layer's own.
TEST(GuardFindings, AnErrorBoxIsAFindingUnlessItsErrorIsTheLayersOwn) {
    struct Case {
        const char* what;
        std::function<void(tracker::TForm1&)> raise;
        const char* finding;  // what the report names; nullptr for none
    } const cases[] = {
        {"the layer's own", [](tracker::TForm1&) { (void)vcl::StrToInt("x"); }, nullptr},
        {"a fault in a handler", [](tracker::TForm1& f) { (void)f.Memo3->Lines()[1000000]; }, "std::out_of_range"},
        {"a broken rule", [](tracker::TForm1&) { throw std::logic_error("highlight cell 3 has no lit look"); },
         "std::logic_error: \"highlight cell 3 has no lit look\""},
        {"no memory", [](tracker::TForm1&) { throw std::bad_alloc(); }, "std::bad_alloc"},
        {"no standard type", [](tracker::TForm1&) { throw 7; }, "an error of no standard type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        size_t boxes = 0;
        bool ranOn = false;
        // A target whose input is one event of the window; the window goes on after it.
        const auto target = [&](const uint8_t*, size_t) {
            fuzzing::Session s;
            s.Event([&] { c.raise(*s.form); });
            boxes = vcl::DialogLog().size();
            s.Event([&] { s.form->EntryButton("17")->Click(); });
            ranOn = s.form->Memo3->Lines().Count() == 1;
        };
        try {
            fuzzing::RunInput(target, nullptr, 0);
            EXPECT_EQ(c.finding, nullptr) << "no finding";
        } catch (const fuzzing::Broken& e) {
            ASSERT_NE(c.finding, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.finding), std::string::npos) << e.what();
        }
        EXPECT_EQ(boxes, 1u);
        EXPECT_TRUE(ranOn);
    }
}

}  // namespace
