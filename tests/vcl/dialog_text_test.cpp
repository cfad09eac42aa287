// Box texts are bounded: a value cut with "…", the whole text kept to a few lines, whatever
// the text quotes. An error can hold a short stand-in of a huge text that its box shows the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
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

// --- the rule read plainly, and generated texts ------------------------------------------------

bool IsWhite(char c) { return c != '\0' && std::strchr(" \t\n\r\v\f", c) != nullptr; }

// The characters of s[begin, end): a UTF-8 sequence whole, or as much of it as there is, any
// other byte alone.
std::vector<std::string> CharsOf(const std::string& s, size_t begin, size_t end) {
    std::vector<std::string> out;
    for (size_t i = begin; i < end;) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const size_t length = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        size_t next = i + 1;
        while (next < end && next < i + length && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80) ++next;
        out.push_back(s.substr(i, next - i));
        i = next;
    }
    return out;
}

std::string Join(const std::vector<std::string>& chars, size_t from, size_t to) {
    std::string out;
    for (size_t k = from; k < to; ++k) out += chars[k];
    return out;
}

// A value as the box shows it: past 64 characters its first 63 and "…", or for a path as much
// of its start as leaves room for its last part, at most 47 characters from its last separator.
std::string PlainValue(const std::string& s, size_t begin, size_t end) {
    const auto chars = CharsOf(s, begin, end);
    if (chars.size() <= kDialogValueChars) return s.substr(begin, end - begin);
    size_t last = 0;
    for (size_t k = 1; k < chars.size(); ++k)
        if (chars[k] == "/" || chars[k] == "\\") last = k;
    const size_t tail = last == 0 ? 0 : std::min<size_t>(chars.size() - last, 47);
    return Join(chars, 0, 63 - tail) + kEllipsis + Join(chars, chars.size() - tail, chars.size());
}

// The box's rule read plainly, over the whole text: the measure of the real one, which reads
// pieces, stops where the rest cannot change the box and finds the ends of values from there.
std::string PlainBox(const std::string& s) {
    auto closes = [&](size_t i) {
        return i + 1 == s.size() || IsWhite(s[i + 1]) ||
               std::string_view(".,;:!?)\0", 8).find(s[i + 1]) != std::string_view::npos;
    };
    std::string out;
    bool unclosed[2] = {};  // once no quote of a kind closes a value, none later does
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (IsWhite(c)) {
            out += c;
            ++i;
            continue;
        }
        if ((c == '\'' || c == '"') && (i == 0 || IsWhite(s[i - 1])) && !unclosed[c == '"']) {
            size_t close = i + 1;
            while (close < s.size() && !(s[close] == c && closes(close))) ++close;
            if (close < s.size()) {
                out += c + PlainValue(s, i + 1, close) + c;
                i = close + 1;
                continue;
            }
            unclosed[c == '"'] = true;
        }
        size_t end = i;
        while (end < s.size() && !IsWhite(s[end])) ++end;
        out += PlainValue(s, i, end);
        i = end;
    }
    if (std::count(out.begin(), out.end(), '\n') >= static_cast<long>(kDialogLines)) {
        size_t at = 0;
        for (size_t n = 0; n < kDialogLines - 1; ++n) at = out.find('\n', at) + 1;
        out = out.substr(0, at) + kEllipsis;
    }
    const auto chars = CharsOf(out, 0, out.size());
    return chars.size() <= kDialogChars ? out : Join(chars, 0, kDialogChars - 1) + kEllipsis;
}

// The error box the application's handler shows for an error holding `text`.
std::string ErrorBox(const std::string& text) {
    std::string shown;
    SetDialogHook([&](const DialogRequest& r) {
        shown = r.Text;
        return r.DefaultButton;
    });
    Application->ShowException(Exception(text));
    SetDialogHook(nullptr);
    return shown;
}

// Texts made to meet the box's rules where they turn: quotes of both kinds at the start of
// words, inside them and before punctuation, white space and line breaks, separators near the
// ends of values and far from them, UTF-8 sequences whole and broken, NULs, values of about 64,
// 111 and 400 characters, texts in the megabytes.
class Texts {
public:
    explicit Texts(uint32_t seed) : rng_(seed) { Remix(); }

    // Pieces of every kind; the mix changes every so often, so that long values and many short
    // ones, lines and paths all come up.
    std::string Mixed() {
        std::string s;
        const size_t n = Around({4, 64, 111, 400, 800});
        while (s.size() < n) {
            if (Pick(60) == 0) Remix();
            s += Atom();
        }
        return s;
    }

    // One long value among words: a separator (or none) at its start, near its end or far from
    // it, a quote inside it, characters of every width where it is cut.
    std::string Shaped() {
        Remix();
        weights_[kWhite] = weights_[kSeparators] = 0;
        std::string value;
        const size_t chars = Around({64, 111, 400, 1000});
        std::vector<std::string> atoms;
        while (atoms.size() < chars) atoms.push_back(Atom());
        if (Pick(3) == 0) atoms[0] = Pick(2) ? "/" : "\\";
        if (Pick(2) == 0) {
            const size_t fromEnd = Pick(std::min<size_t>(atoms.size(), Pick(2) ? 52 : 1000));
            atoms[atoms.size() - 1 - fromEnd] = Pick(2) ? "/" : "\\";
        }
        if (Pick(3) == 0) atoms[Pick(atoms.size())] = Pick(2) ? "'" : "\"";
        for (const auto& a : atoms) value += a;
        static const std::pair<std::string, std::string> around[] = {
            {"'", "' is not a valid integer value"},
            {"Cannot open file \"", "\". No such file or directory"},
            {"Cannot copy ", ": Permission denied."},
            {"'", "'.\nline\n"},
            {"'", std::string("'\0'.", 4)},
            {"", ""}};
        const auto& [before, after] = around[Pick(std::size(around))];
        // Before it a few words, or enough of them that the value meets the end of the box.
        const std::string words = Mixed() + Mixed();
        const std::string start = words.substr(0, Pick(2) ? Pick(40) : Around({350, 390}));
        return start + before + value + after + Mixed().substr(0, Pick(40));
    }

    // Some short lines, then a long one, and maybe more lines after it.
    std::string Lines() {
        std::string s;
        for (size_t k = 7 + Pick(4); k > 0; --k) s += Mixed().substr(0, Pick(45)) + '\n';
        s += Shaped();
        if (Pick(2)) s += '\n' + Mixed();
        return s;
    }

    // A huge text: a short start and end around megabytes of a repeated short text.
    std::string Huge() {
        std::string filler;
        while (filler.empty()) filler = Mixed().substr(0, 1 + Pick(12));
        std::string s = Shaped().substr(0, Pick(300));
        const size_t size = 1000000 + Pick(2000000);
        while (s.size() < size) s += filler;
        const std::string end = Shaped();
        return s + end.substr(Pick(2) ? 0 : end.size() / 2);
    }

    // A huge text made mostly of quotes of both kinds, with white space, separators, line
    // breaks, punctuation, NULs and broken UTF-8 among them: a short text repeated (all one
    // quote, quotes that never close a value, short quoted words) or pieces at random.
    std::string QuoteHeavy(size_t size) {
        Remix();
        weights_[kQuotes] += 40;
        weights_[kLetters] = Pick(3) == 0 ? 0 : Pick(8);
        std::string s = Pick(2) ? Shaped().substr(0, Pick(200)) : "";
        const std::string filler = Pick(3) == 0 ? "" : Atoms(1 + Pick(8));  // "": pieces at random
        while (s.size() < size) s += filler.empty() ? Atom() : filler;
        return s + Mixed().substr(0, Pick(60));
    }

    // Nine short lines, then more characters than the box shows, so that all the rest can add is
    // a tenth line break: long stretches of blanks, short quoted words, quotes, long values
    // holding line breaks the box cuts out, or words and quotes at random, each maybe followed by
    // a line break, alone or in a value where the box keeps it or cuts it out, by a quote that
    // closes a value opened in the stretch, or by an opening quote that closes nothing.
    std::string NineBreaks(size_t stretch) {
        std::string s;
        for (int k = 0; k < 9; ++k) s += "line " + std::to_string(k) + '\n';
        s += Repeat(Pick(2) ? "ab " : "'ab' ", 80 + Pick(20));
        for (size_t parts = 1 + Pick(3); parts > 0; --parts) {
            static const char* const fillers[] = {" ", "'ab' ", "'", "\"", "'\" ", "\" '/",
                                                  "a' \"b", "\t'\"/\\"};
            const std::string hidden = "'" + std::string(70, 'h') + "\n" + std::string(5, 't') + "' ";
            const std::string filler = Pick(4) == 0 ? hidden : fillers[Pick(std::size(fillers))];
            const size_t size = Pick(3) == 0 ? Pick(100) : stretch / 2 + Pick(stretch);
            if (Pick(3) == 0) {
                s += Soup(size);
            } else {
                for (size_t n = 0; n < size; n += filler.size()) s += filler;
            }
            static const std::string ends[] = {"", "\n", " \n", "'\n", " '\n",
                                               " \"" + std::string(30, 'v') + "\n" + std::string(30, 'v') + "\" ",
                                               " '" + std::string(80, 'v') + "\n" + std::string(10, 'v') + "' ",
                                               " '" + std::string(2000, 'v') + "\n" + std::string(80, 'v') + "' ",
                                               " '/" + std::string(60, 'v') + "/v\nv' ", " \"x\ny",
                                               "\n" + std::string(100, 'v') + "' ",
                                               "\n" + std::string(100, 'v') + "\" "};
            s += ends[Pick(std::size(ends))];
        }
        return s + Mixed().substr(0, Pick(40));
    }

    // Words, blanks and quotes that open and close values of both kinds, some of them long, so
    // that a line break after them may lie in a value that opened far back, or just outside one.
    std::string Soup(size_t size) {
        static const char* const atoms[] = {" ", " ", "ab", "x", " '", " \"", "' ", "\" ", "'", "\"", "/"};
        std::string s;
        while (s.size() < size) s += Pick(12) ? atoms[Pick(std::size(atoms))] : std::string(50 + Pick(400), 'w');
        return s;
    }

    // The text cut into up to four pieces anywhere, inside a UTF-8 sequence too.
    std::vector<std::string_view> Pieces(std::string_view s) {
        std::vector<size_t> cuts = {0, s.size()};
        for (size_t k = Pick(4); k > 0; --k) cuts.push_back(Pick(s.size() + 1));
        std::sort(cuts.begin(), cuts.end());
        std::vector<std::string_view> out;
        for (size_t k = 0; k + 1 < cuts.size(); ++k) out.push_back(s.substr(cuts[k], cuts[k + 1] - cuts[k]));
        return out;
    }

private:
    enum Kind { kLetters, kWhite, kQuotes, kPunctuation, kSeparators, kWide, kBroken, kOthers, kKinds };

    size_t Pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    // A size within ten of one of these.
    size_t Around(std::initializer_list<size_t> sizes) {
        const size_t base = sizes.begin()[Pick(sizes.size())];
        return base + Pick(21) - std::min<size_t>(base, 10);
    }

    void Remix() {
        for (auto& w : weights_) w = Pick(3) == 0 ? 0 : Pick(10);
        weights_[kLetters] += 30;
        nuls_ = Pick(4) == 0;  // an error's text ends at one: most texts are better without
    }

    std::string Atoms(size_t n) {
        std::string s;
        while (n-- > 0) s += Atom();
        return s;
    }

    std::string Atom() {
        static const char* const atoms[kKinds][7] = {
            {"a", "7", "Z", "x", "0", "q", "d"},
            {" ", "\t", "\n", "\r", "\v", "\f", "  "},
            {"'", "\"", "'", "\"", "''", "'\"", "\"'"},
            {".", ",", ";", ":", "!", "?", ")"},
            {"/", "\\", "/", "\\", "//", "/\\", "\\/"},
            {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE2\x80\xA6", "\xC3\xA9", "\xE2\x82\xAC",
             "\xF0\x9F\x98\x80"},
            {"\xC3", "\xE2\x82", "\xF0\x9F\x98", "\x80", "\xBF\xBF", "\xF8", "\xFF\x80"},
            {"", "", "#", "-", "(", "%", "="},  // "" stands for a NUL
        };
        size_t total = 0;
        for (size_t w : weights_) total += w;
        size_t at = Pick(total), kind = 0;
        while (at >= weights_[kind]) at -= weights_[kind++];
        const char* atom = atoms[kind][Pick(7)];
        if (atom[0] == '\0') return nuls_ ? std::string(1, '\0') : "#";
        return atom;
    }

    std::mt19937 rng_;
    size_t weights_[kKinds] = {};
    bool nuls_ = false;
};

TEST(DialogText, TheBoxFollowsTheRuleWhereverItStops) {
    Texts texts(20261214);
    int failures = 0;
    for (int n = 0; n < 6000 && failures < 5; ++n) {
        const std::string text = n % 3 == 0 ? texts.Mixed() : n % 3 == 1 ? texts.Shaped() : texts.Lines();
        if (BoundedDialogText(text) == PlainBox(text)) continue;
        ++failures;
        ADD_FAILURE() << "text " << n << " of " << text.size() << " bytes:\n" << text << "\nshown:\n"
                      << BoundedDialogText(text) << "\nby the rule:\n" << PlainBox(text);
    }
}

TEST(DialogText, AStandInShowsTheSameErrorBoxAsTheWholeText) {
    Texts texts(4);
    int failures = 0;
    auto check = [&](const std::string& text, const std::string& name) {
        const std::string standIn = ErrorTextStandIn(texts.Pieces(text));
        const std::string whole = ErrorBox(text), shown = ErrorBox(standIn);
        if (whole == shown && standIn.size() <= 4096) return;
        ++failures;
        ADD_FAILURE() << name << " of " << text.size() << " bytes, stand-in of " << standIn.size() << " bytes:\n"
                      << text.substr(0, 2000) << "\nstand-in:\n" << standIn << "\nbox of the text:\n" << whole
                      << "\nbox of the stand-in:\n" << shown;
    };
    for (int n = 0; n < 3000 && failures < 5; ++n) {
        const std::string mixed = texts.Mixed();
        check(mixed, "text " + std::to_string(n));
        check("'" + mixed + "' is not a valid integer value", "value " + std::to_string(n));
        check(texts.Shaped(), "shaped text " + std::to_string(n));
        check(texts.Lines(), "lines " + std::to_string(n));
    }
    for (int n = 0; n < 12 && failures < 5; ++n) check(texts.Huge(), "huge text " + std::to_string(n));
}

// Texts where nearly every byte can turn the walk: megabytes of quotes, and long stretches
// after a ninth line break where all that counts is whether a tenth shows. The box follows the
// plain rule, and a stand-in of the text, alone or as a value that is no integer, shows the same
// error box as the whole.
TEST(DialogText, QuotesAndLateLineBreaksFollowTheRule) {
    Texts texts(31);
    int failures = 0;
    auto check = [&](const std::string& text, const std::string& name) {
        const std::string shown = BoundedDialogText(text), plain = PlainBox(text);
        const std::string_view value[] = {"'", text, "' is not a valid integer value"};
        const std::string standIn = ErrorTextStandIn(texts.Pieces(text)), valueStandIn = ErrorTextStandIn(value);
        const std::string valueBox = ErrorBox(std::string(value[0]) + text + std::string(value[2]));
        if (shown == plain && ErrorBox(standIn) == ErrorBox(text) && ErrorBox(valueStandIn) == valueBox) return;
        ++failures;
        ADD_FAILURE() << name << " of " << text.size() << " bytes:\n" << text.substr(0, 3000) << "\nshown:\n" << shown
                      << "\nby the rule:\n" << plain << "\nstand-in:\n" << standIn << "\nas a value, box:\n"
                      << valueBox << "\nbox of its stand-in:\n" << ErrorBox(valueStandIn);
    };
    // A value opened a little more than a kilobyte before a line break it holds, with another
    // that opens and closes inside it just before the break.
    std::string lines;
    for (int k = 0; k < 9; ++k) lines += "line\n";
    check(lines + Repeat("ab ", 134) + " '" + std::string(60, 'w') + " \"" + std::string(1000, 'b') + "\" c\n" +
              std::string(80, 'v') + "' end",
          "a line break in a value opened far back");
    for (int n = 0; n < 1500 && failures < 5; ++n) {
        check(texts.NineBreaks(n % 2 ? 300 : 3000), "nine breaks " + std::to_string(n));
        check(texts.QuoteHeavy(n % 2 ? 100 : 2000), "quotes " + std::to_string(n));
    }
    for (int n = 0; n < 8 && failures < 5; ++n) {
        check(texts.NineBreaks(1000000), "nine breaks and megabytes " + std::to_string(n));
        check(texts.QuoteHeavy(1000000 + 1000 * n), "megabytes of quotes " + std::to_string(n));
    }
}

// The walk reads sixteen bytes a step where the machine has SSE2; the plain loop that other
// machines run must find the same byte, at every length and alignment, where a byte's neighbours
// (the ones around the range too) decide whether a quote opens or closes a value, for every set
// of classes the walk may look for.
TEST(DialogText, BothWaysOfFindingBytesAgree) {
    using namespace vcl::detail;
    const std::string alphabet("'\"/\\ \t\n\r\v\f.,;:!?)(*-x7#&\x01\xC3\xA9\x80\xFF\0", 31);
    std::mt19937 rng(5);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    std::string buffer(16 + 400, 'x');
    int failures = 0;
    for (size_t length = 0; length <= 400; ++length)
        for (size_t align = 0; align < 16; ++align)
            for (int round = 0; round < 6 && failures < 5; ++round) {
                // A background of one to three bytes repeated, with a few others strewn over
                // it, so that the first byte found lies anywhere and runs of quotes come before it.
                char* p = buffer.data() + align;
                std::string background;
                for (size_t k = 1 + pick(3); k > 0; --k) background += alphabet[pick(alphabet.size())];
                for (size_t i = 0; i < length; ++i) p[i] = background[i % background.size()];
                for (int k = round % 4; k > 0 && length > 0; --k) p[pick(length)] = alphabet[pick(alphabet.size())];
                const char before = alphabet[pick(alphabet.size())], after = alphabet[pick(alphabet.size())];
                const unsigned sets[] = {kWhite | kSeparator | kSingleCloser,
                                         kWhite | kSeparator | kDoubleCloser,
                                         kSingleCloser | kNul,
                                         kDoubleCloser,
                                         kLineBreak | kSingleOpener | kDoubleOpener,
                                         kLineBreak | kNul | kDoubleOpener,
                                         kSeparator,
                                         static_cast<unsigned>(pick(256))};
                for (const unsigned set : sets) {
                    const size_t plain = FindClassesPlain(p, length, before, after, set);
                    if (FindClasses(p, length, before, after, set) == plain) continue;
                    ++failures;
                    ADD_FAILURE() << "classes " << set << " in " << testing::PrintToString(std::string(p, length))
                                  << " between " << int(before) << " and " << int(after) << ": plainly at " << plain
                                  << ", by sixteen bytes at " << FindClasses(p, length, before, after, set);
                }
            }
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
    const std::string to397 = Repeat("line\n", 8) + Repeat("ab ", 119);  // a ninth break comes at character 397
    const std::string later = Repeat(" more", 20);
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
        {"the ninth break at character 397, a tenth after 400", to397 + "\n" + later + "\nlast",
         to397 + "\n" + kEllipsis},
        {"the ninth break at character 398, a tenth after 400", to397 + "x\n" + later + "\nlast",
         to397 + "x\n" + kEllipsis},
        {"the ninth break at character 397, no tenth", to397 + "\n" + later, to397 + "\n " + kEllipsis},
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
