// The conversion error of a text that is no integer: its box reads as for the whole value,
// however long the value and whatever it holds, while the error itself stays small.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vcl/forms.h"
#include "vcl/sysutils.h"

namespace {

using namespace vcl;

// Concatenates n copies of s, with n of zero giving an empty string; reserving the full size first
// keeps the megabyte cases, such as 1,000,000 copies of a two-byte text, to a single allocation.
std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// The text of the box that the default handler shows for an error raised by `raise`.
std::string BoxOf(const std::function<void()>& raise) {
    std::vector<std::string> texts;
    // The hook records each request's text and answers with its default button, so no dialog waits
    // for input.
    SetDialogHook([&](const DialogRequest& r) {
        texts.push_back(r.Text);
        return r.DefaultButton;
    });
    Application->Dispatch(raise);
    // The hook captures the local vector by reference, so it is cleared before that vector goes
    // out of scope.
    SetDialogHook(nullptr);
    // Each raise must show exactly one box; if none is shown, an empty string is returned instead
    // of indexing an empty vector.
    EXPECT_EQ(texts.size(), 1u);
    return texts.empty() ? std::string() : texts[0];
}

TEST(ConversionError, TheBoxReadsAsForTheWholeValue) {
    // Values up to 1024 digits are checked against the exact whole message; longer ones only have
    // to keep the message within 2048 bytes.
    const std::string kib(1024, '7');
    // What the error holds: the whole value, or (where that shows the same box) a short text.
    enum Held { kWhole, kSmall };
    struct Case {
        const char* name;
        std::string value;
        Held held;
    };
    const std::vector<Case> cases = {
        {"a short text", "12x", kWhole},
        {"a kilobyte of digits", kib, kWhole},
        {"one byte more", kib + "7", kSmall},
        {"2,000,000 digits", std::string(2000000, '7'), kSmall},
        {"a sign before a long number", "-" + std::string(5000, '9'), kSmall},
        {"blanks and tabs inside", "12 \t" + std::string(5000, 'x'), kSmall},
        {"many short lines", Repeat("7\n", 3000), kSmall},
        {"two-byte characters across the cut", "a" + Repeat("\xC3\xA9", 2000), kSmall},
        {"four-byte characters", "a" + Repeat("\xF0\x9F\x98\x80", 1000), kSmall},
        {"bytes that are no UTF-8", std::string(5000, '\x80'), kSmall},
        {"a quote that closes the value far off", std::string(5000, '7') + "' x", kSmall},
        {"quotes that close nothing", Repeat("don't", 1000), kSmall},
        {"a path at the end", std::string(5000, 'd') + "/settings.txt", kSmall},
        {"a backslash at the end", std::string(5000, 'd') + "\\casi1.txt", kSmall},
        {"a NUL far off", std::string(2000, '7') + '\0' + std::string(2000, '7'), kSmall},
        {"2,000,000 digits ending in a slash", std::string(2000000, '7') + "/", kSmall},
        {"a quote amid 2,000,000 digits", std::string(1000000, '7') + "'" + std::string(1000000, '7'), kSmall},
        {"a backslash amid 2,000,000 digits", std::string(1000000, '7') + "\\" + std::string(1000000, '7'), kSmall},
        {"a quote that closes early, then megabytes", "12' " + std::string(2000000, '7'), kSmall},
        {"2,000,000 single quotes", std::string(2000000, '\''), kSmall},
        {"2,000,000 double quotes", std::string(2000000, '"'), kSmall},
        {"quotes before quotes, separators and letters, among blanks and line breaks",
         Repeat("'\" '/ '\\\n\"x", 200000), kSmall},
        {"a double quote that closes nothing, before megabytes of quotes", "1' \"" + Repeat("\"'", 1000000), kSmall},
        {"nine line breaks, then megabytes of blanks", "1'" + std::string(9, '\n') + std::string(2000000, ' '), kSmall},
        {"nine line breaks, then quoted words and a tenth",
         "1'" + std::string(9, '\n') + Repeat("'ab' ", 400000) + "\nx", kSmall},
    };
    for (const auto& c : cases) {
        // Every assertion below is shared by all cases, so the trace tags each failure with its
        // case name.
        SCOPED_TRACE(c.name);
        int32_t v = 0;
        // A value that parses would make the comparisons below meaningless, so this stops the case
        // first.
        ASSERT_FALSE(TryStrToInt(c.value, v));
        const std::string whole = "'" + c.value + "' is not a valid integer value";
        // The box of the real error must equal the box of an error holding the full text, so any
        // shortening inside the error must not change what is shown.
        EXPECT_EQ(BoxOf([&] { StrToInt(c.value); }), BoxOf([&] { throw EConvertError(whole); }));
        try {
            StrToInt(c.value);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            // The kSmall cases only bound the size; 2,000,000 digits held whole would make a
            // message of over 2,000,000 bytes.
            if (c.held == kWhole)
                EXPECT_EQ(e.Message, whole);
            else
                EXPECT_LE(e.Message.size(), 2048u);
        }
    }
}

}  // namespace
