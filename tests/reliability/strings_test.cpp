// Saving a list and loading it again gives the same lines, also when the last line was
// emptied in a text that had no final line break (found by fuzzing the settings file).
#include <gtest/gtest.h>

#include "support/world.h"
#include "vcl/classes.h"

namespace {

TEST(SaveRoundTrip, EveryLineListReadsBackAsSaved) {
    struct Case {
        const char* name;
        std::string loaded;
        int line;            // set to value (-1: none)
        std::string value;
    };
    const Case cases[] = {
        {"final break", "a\r\nb\r\n", -1, ""},
        {"no final break", "a\r\nb", -1, ""},
        {"last line emptied, no final break", "a\r\nb", 1, ""},
        {"last line emptied, final break", "a\r\nb\r\n", 1, ""},
        {"only line emptied, no final break", "x", 0, ""},
        {"first line emptied, no final break", "x\ny", 0, ""},
        {"LF text, last line emptied", "1\n2\n3", 2, ""},
    };
    testsupport::TempCwd cwd;
    for (const Case& c : cases) {
        testsupport::WriteFile(cwd.Path() / "f.txt", c.loaded);
        vcl::TStrings held;
        held.LoadFromFile("f.txt");
        if (c.line >= 0) held.SetLine(c.line, c.value);
        held.SaveToFile("f.txt");
        vcl::TStrings again;
        again.LoadFromFile("f.txt");
        EXPECT_EQ(again.Lines(), held.Lines()) << c.name;
        // A file that is saved again unchanged stays byte for byte the same.
        const std::string saved = testsupport::ReadFile(cwd.Path() / "f.txt");
        again.SaveToFile("f.txt");
        EXPECT_EQ(testsupport::ReadFile(cwd.Path() / "f.txt"), saved) << c.name;
    }
}

}  // namespace
