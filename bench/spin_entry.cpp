// The time of one spin entry: the road every spin takes (input table, recognizer, spin
// message, undo's replay), with all five strategies run and s4 selected, pictures warm.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "session.h"
#include "tracker/tables.h"

namespace {

// A fixed, mixed sequence of the 38 entry commands (1..38).
std::vector<int> Sequence() {
    std::vector<int> v;
    unsigned x = 12345;
    for (int i = 0; i < 1000; ++i) {
        x = x * 1103515245u + 12345u;
        v.push_back(int((x >> 16) % 38) + 1);
    }
    return v;
}

// Empties the record every 10,000 entries so it does not grow without bound.
void KeepBounded(benchmark::State& state, tracker::TForm1& form, size_t done) {
    if (done % 10000 != 0) return;
    state.PauseTiming();
    form.Button2->Click();
    state.ResumeTiming();
}

// Argument 1: the whole entry; 0: the record alone, strategies detached.
void BM_SpinEntry(benchmark::State& state) {
    bench::Session session(4);
    tracker::TForm1& form = *session.form;
    session.EnterSpins(1000);  // pictures warm
    form.Button2->Click();
    if (state.range(0) == 0)
        for (vcl::TButton* b : {form.Button1, form.Button5, form.Button6, form.Button7, form.Button8})
            b->OnClick = nullptr;
    const auto seq = Sequence();
    size_t i = 0;
    for (auto _ : state) {
        // Each entry is one event, as a click or a spin message brings it.
        vcl::TSpeedButton* entry = form.SpeedButton[size_t(seq[i % seq.size()])];
        vcl::Application->Dispatch([entry] { entry->Click(); });
        KeepBounded(state, form, ++i);
    }
    state.SetLabel(state.range(0) ? "five strategies, s4 selected" : "record only");
    state.SetItemsProcessed(int64_t(i));
}
BENCHMARK(BM_SpinEntry)->ArgName("strategies")->Arg(1)->Arg(0);

// A press on an input cell: the 38 cell pictures reloaded, the pressed look, then the entry.
void BM_InputCellPress(benchmark::State& state) {
    bench::Session session(4);
    tracker::TForm1& form = *session.form;
    std::vector<vcl::TImage*> cells;
    for (const auto& c : tracker::InputCells()) cells.push_back(form.Img(c.image));
    auto press = [](vcl::TImage* im) { vcl::UserMouseDown(im, vcl::TMouseButton::mbLeft, 5, 5); };
    for (vcl::TImage* im : cells) press(im);  // pictures warm
    form.Button2->Click();
    const auto seq = Sequence();
    size_t i = 0;
    for (auto _ : state) {
        press(cells[size_t(seq[i % seq.size()] - 1)]);
        KeepBounded(state, form, ++i);
    }
    state.SetLabel("five strategies, s4 selected");
    state.SetItemsProcessed(int64_t(i));
}
BENCHMARK(BM_InputCellPress);

// A spin while a strategy's parameter holds N digits, as line 42 (s1) or 45 (s4) of the
// settings file puts it there. One digit is a parameter as players set it: the spin runs all
// five strategies. From 11 digits on the conversion fails and the event ends in the error box
// (answered at once here), whose text is cut to a short one. The third argument gives the
// digits company the box reads differently: a "/" after them (a path keeps its end), a quote
// or a backslash in their middle. From kSingleQuotes on, the parameter holds N characters of
// another kind, each of which turns the box's walk: quotes alone; quotes among blanks,
// separators and line breaks, in one value or in a quote that closes nothing; and nine early
// line breaks, after which all the rest can add is a tenth line break (there is none in the
// blanks or quoted words, one at the end of kNineBreaksQuotedWordsAndATenth, and one inside
// each value of kNineBreaksThenHidingValues, where the box cuts it out: the walk reads those
// values one by one).
enum Company {
    kDigitsAlone,
    kEndingInSlash,
    kQuoteInside,
    kBackslashInside,
    kSingleQuotes,
    kDoubleQuotes,
    kQuotesAmongBlanks,
    kUnclosedQuoteAmongQuotes,
    kNineBreaksThenBlanks,
    kNineBreaksThenQuotedWords,
    kNineBreaksQuotedWordsAndATenth,
    kNineBreaksThenHidingValues,
};

std::string Repeated(std::string_view start, std::string_view filler, size_t size, std::string_view end = "") {
    std::string value(start);
    value.reserve(size);
    while (value.size() + filler.size() + end.size() <= size) value += filler;
    value.append(size - value.size() - end.size(), ' ');
    return value += end;
}

std::string HugeParameter(size_t digits, int company) {
    switch (company) {
        case kSingleQuotes: return std::string(digits, '\'');
        case kDoubleQuotes: return std::string(digits, '"');
        // Every ' before a quote, a separator or a letter: one value from the first byte to the last.
        case kQuotesAmongBlanks: return Repeated("", "'\" '/ '\\\n\"x", digits);
        // "'1'" closes at once; the " after it closes nothing, so it starts a run to the end.
        case kUnclosedQuoteAmongQuotes: return Repeated("1' \"", "\"'", digits);
        case kNineBreaksThenBlanks: return Repeated("1'\n\n\n\n\n\n\n\n\n", " ", digits);
        case kNineBreaksThenQuotedWords: return Repeated("1'\n\n\n\n\n\n\n\n\n", "'ab' ", digits);
        case kNineBreaksQuotedWordsAndATenth: return Repeated("1'\n\n\n\n\n\n\n\n\n", "'ab' ", digits, "\nx");
        case kNineBreaksThenHidingValues:
            return Repeated("1'\n\n\n\n\n\n\n\n\n", "'" + std::string(70, 'h') + "\ntttt' ", digits);
    }
    std::string value(digits, '7');
    if (company == kEndingInSlash) value += '/';
    if (company == kQuoteInside) value.insert(digits / 2, 1, '\'');
    if (company == kBackslashInside) value.insert(digits / 2, 1, '\\');
    return value;
}

void BM_SpinEntryWithHugeParameter(benchmark::State& state) {
    bench::Session session(1);
    tracker::TForm1& form = *session.form;
    const auto strategy = static_cast<size_t>(state.range(0));
    const auto digits = static_cast<size_t>(state.range(1));
    const auto company = static_cast<int>(state.range(2));
    form.Edit[4 + strategy]->SetText(HugeParameter(digits, company));
    const bool fails = digits > 10 || company != kDigitsAlone;
    size_t boxes = 0, longest = 0;
    vcl::SetDialogHook([&](const vcl::DialogRequest& r) {
        ++boxes;
        longest = std::max(longest, r.Text.size());
        return r.DefaultButton;
    });
    size_t i = 0;
    for (auto _ : state) {
        vcl::TSpeedButton* entry = form.SpeedButton[1];
        vcl::Application->Dispatch([entry] { entry->Click(); });
        vcl::DialogLog().clear();
        KeepBounded(state, form, ++i);
    }
    if (boxes != (fails ? i : 0)) state.SkipWithError(fails ? "a spin gave no error box" : "a spin gave a box");
    state.counters["box_text_bytes"] = static_cast<double>(longest);
    state.SetLabel(fails ? "error box" : "all five strategies");
    state.SetItemsProcessed(int64_t(i));
}
BENCHMARK(BM_SpinEntryWithHugeParameter)
    ->ArgNames({"strategy", "digits", "company"})
    ->ArgsProduct({{1, 4}, {1, 1000, 2000000, 100000000}, {kDigitsAlone}})
    ->ArgsProduct({{1}, {2000000, 100000000}, {kEndingInSlash, kQuoteInside, kBackslashInside}})
    ->ArgsProduct({{1},
                   {2000000, 100000000},
                   {kSingleQuotes, kDoubleQuotes, kQuotesAmongBlanks, kUnclosedQuoteAmongQuotes, kNineBreaksThenBlanks,
                    kNineBreaksThenQuotedWords, kNineBreaksQuotedWordsAndATenth, kNineBreaksThenHidingValues}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
