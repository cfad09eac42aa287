// Box texts are bounded: a value cut with "…", the whole text kept to a few lines, whatever
// the text quotes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vcl/forms.h"

namespace {

using namespace vcl;

const std::string kEllipsis = "\xE2\x80\xA6";

std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

size_t Lines(const std::string& s) { return 1 + static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

// Characters as the player sees them: bytes that do not continue a UTF-8 sequence.
size_t Chars(const std::string& s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TEST(DialogText, ValuesAreCutAndTheTextKeptToAFewLines) {
    const std::string notInteger = "' is not a valid integer value.";
    std::string manyLines, tenLines, firstNine;
    for (int i = 1; i <= 50; ++i) manyLines += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
    for (int i = 1; i <= 10; ++i) tenLines += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
    for (int i = 1; i <= 9; ++i) firstNine += std::string("line ") + std::to_string(i) + "\n";
    const std::string words = Repeat("word ", 10000);
    const std::string shortQuotes = Repeat(" 'a", 700000);
    const std::string blanks = Repeat("ab ", 2000);
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"an ordinary question", "Erase all data?", "Erase all data?"},
        {"a short value", "'12x" + notInteger, "'12x" + notInteger},
        {"a path of a test folder",
         "Cannot open file \"/tmp/brindlemoor-test-AbC123/pics/66brindle.jpg\". No such file or directory.",
         "Cannot open file \"/tmp/brindlemoor-test-AbC123/pics/66brindle.jpg\". No such file or directory."},
        {"a value of exactly the limit", "'" + std::string(64, '7') + notInteger,
         "'" + std::string(64, '7') + notInteger},
        {"one character over the limit", "'" + std::string(65, '7') + notInteger,
         "'" + std::string(63, '7') + kEllipsis + notInteger},
        {"2,000,000 digits keep their start", "'" + std::string(2000000, '7') + notInteger,
         "'" + std::string(63, '7') + kEllipsis + notInteger},
        {"a long path keeps its file name",
         "Cannot create file \"/tmp/" + std::string(300, 'd') + "/settings.txt\". Permission denied.",
         "Cannot create file \"/tmp/" + std::string(45, 'd') + kEllipsis + "/settings.txt\". Permission denied."},
        {"a long file name keeps its end", "Cannot open file \"/tmp/x/" + std::string(200, 'n') + ".txt\".",
         "Cannot open file \"/tmp/x/" + std::string(9, 'n') + kEllipsis + std::string(43, 'n') + ".txt\"."},
        {"a long run without quotes", "Cannot copy " + std::string(100, 'x') + ".jpg: No such file or directory.",
         "Cannot copy " + std::string(63, 'x') + kEllipsis + " No such file or directory."},
        {"a long quoted text with blanks", "'" + words + notInteger,
         "'" + words.substr(0, 63) + kEllipsis + notInteger},
        {"apostrophes inside a quoted value", "'" + Repeat("don't ", 20) + notInteger,
         "'" + Repeat("don't ", 20).substr(0, 63) + kEllipsis + notInteger},
        {"a long text with blanks", blanks, blanks.substr(0, 399) + kEllipsis},
        {"quotes that never close", shortQuotes, shortQuotes.substr(0, 399) + kEllipsis},
        {"ten lines", tenLines, tenLines},
        {"many lines", manyLines, firstNine + kEllipsis},
        {"two-byte characters", "'" + Repeat("\xC3\xA9", 100) + notInteger,
         "'" + Repeat("\xC3\xA9", 63) + kEllipsis + notInteger},
        {"four-byte characters after one byte", "'a" + Repeat("\xF0\x9F\x98\x80", 100) + "'",
         "'a" + Repeat("\xF0\x9F\x98\x80", 62) + kEllipsis + "'"},
        {"three-byte characters in a path's name", "\"/" + Repeat("\xE2\x82\xAC", 30) + "/" + Repeat("\xE2\x82\xAC", 100) + "\"",
         "\"/" + Repeat("\xE2\x82\xAC", 15) + kEllipsis + Repeat("\xE2\x82\xAC", 47) + "\""},
        {"bytes that are no UTF-8", "'" + std::string(1000, '\x80') + "'",
         "'" + std::string(63, '\x80') + kEllipsis + "'"},
        {"sequences cut short", "'" + Repeat("\xE2\x82", 100) + "'",
         "'" + Repeat("\xE2\x82", 63) + kEllipsis + "'"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = BoundedDialogText(c.text);
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(Chars(shown), kDialogChars);
        EXPECT_LE(Lines(shown), kDialogLines);
    }
}

TEST(DialogText, TheHookAndTheLogSeeWhatThePlayerSees) {
    std::vector<DialogRequest> seen;
    SetDialogHook([&](const DialogRequest& r) {
        seen.push_back(r);
        return r.DefaultButton;
    });
    DialogLog().clear();
    DialogRequest req;
    req.Title = std::string(100, 't');
    req.Text = "'" + std::string(2000000, '9') + "' is not a valid integer value.";
    req.Buttons = {mrYes, mrNo};
    req.DefaultButton = mrNo;
    req.CancelResult = mrNo;
    EXPECT_EQ(ShowDialog(req), mrNo);
    SetDialogHook(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Title, std::string(63, 't') + kEllipsis);
    EXPECT_EQ(seen[0].Text, "'" + std::string(63, '9') + kEllipsis + "' is not a valid integer value.");
    EXPECT_EQ(seen[0].Buttons, (std::vector<int>{mrYes, mrNo}));
    ASSERT_EQ(DialogLog().size(), 1u);
    EXPECT_EQ(DialogLog()[0].Text, seen[0].Text);
    EXPECT_EQ(DialogLog()[0].Title, seen[0].Title);
}

}  // namespace
