// The spin record and the per-number entry commands.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/form_fixture.h"
#include "tracker/form1.h"

namespace {

using namespace testsupport;
using vcl::String;
using vcl::TColor;
using vcl::TTextAttributes;
using vcl::StrToInt;

// Text colours that the record's lines are compared against: black numbers use kBlack in the small
// record but kYellowGreen in the history.
constexpr TColor kRed = 255, kBlack = 0, kGreen = 32768, kYellowGreen = 2873279;

// The entry's own steps, with the five strategy commands replaced by recorders, so the
// record is seen on its own and the order of the steps can be read back.
class SpinTest : public FormTest {
protected:
    // Each of the five strategy buttons is replaced by a recorder that appends s1 to s5 to steps.
    // An entry then changes only the record, and the order of the steps can be read back.
    void SetUp() override {
        FormTest::SetUp();
        const std::array<std::pair<vcl::TButton*, const char*>, 5> strategies{
            {{form->Button1, "s1"}, {form->Button5, "s2"}, {form->Button6, "s3"}, {form->Button7, "s4"},
             {form->Button8, "s5"}}};
        for (auto [button, name] : strategies)
            button->OnClick = [this, name = std::string(name)](vcl::TObject*) { steps.push_back(name); };
    }

    String Caption(int label) const { return form->Lbl(label)->Caption(); }
    // Captions of the labels from "from" to "to", both included, in that order.
    std::vector<String> Captions(int from, int to) const {
        std::vector<String> v;
        for (int n = from; n <= to; ++n) v.push_back(Caption(n));
        return v;
    }

    // Red, black, zero and double-zero totals.
    static constexpr std::array<int, 4> kTotals{10, 11, 14, 15};
    std::vector<String> Totals() const {
        std::vector<String> v;
        for (int n : kTotals) v.push_back(Caption(n));
        return v;
    }

    // Shared by the recorders and by the wrappers that tests install. Tests clear it between
    // entries whose order they check.
    std::vector<std::string> steps;
};

TEST_F(SpinTest, FourSpinsFillEveryStore) {
    // The four spins are red, black, zero and double zero, and each store gains one line per spin.
    // Memo2 starts with its heading line and then logs one "last added=" line per Memo3 line.
    Enter({"1", "2", "0", "00"});

    EXPECT_EQ(Lines(form->Memo3->Lines()), (std::vector<std::string>{"1", "2", "0", "00"}));
    EXPECT_EQ(Lines(form->Memo4->Lines()), (std::vector<std::string>{"RED", "BLACK", "ZERO", "DZERO"}));
    EXPECT_EQ(Lines(form->RichEdit1->Lines()), (std::vector<std::string>{"1", "2", "0", "00"}));
    // History padding depends on colour: red numbers are left-aligned in 7 characters, black ones
    // right-aligned in 8, and "0" and "00" are centred.
    EXPECT_EQ(Lines(form->richeditMain->Lines()),
              (std::vector<std::string>{"1      ", "       2", "   0   ", "   00   "}));
    EXPECT_EQ(Lines(form->Memo2->Lines()),
              (std::vector<std::string>{"Действия игрока", "last added=1", "last added=2", "last added=0",
                                        "last added=00"}));

    const vcl::TFontStyles bold = form->RichEdit1->Font().Style;
    // The small record's own font style serves as the expected bold; it must not be empty, or the
    // check would prove nothing.
    ASSERT_NE(bold, 0);
    const TColor small[] = {kRed, kBlack, kGreen, kGreen};
    const TColor history[] = {kRed, kYellowGreen, kGreen, kGreen};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(form->RichEdit1->RichLines().Attributes(i), (TTextAttributes{small[i], "MS Sans Serif", 8, bold}));
        EXPECT_EQ(form->richeditMain->RichLines().Attributes(i),
                  (TTextAttributes{history[i], "Comic Sans MS", 12, form->richeditMain->Font().Style}));
    }

    // Totals and their visible copies: red, black, zero, double zero.
    for (int label : {10, 11, 14, 15, 212, 213, 214, 215}) EXPECT_EQ(Caption(label), "1") << "Label" << label;
    // Only 1 and 2 count here: 1-18 is 2, odd and even are 1 each, the first dozen is 2, and 1 and
    // 2 fall in the first and second columns. 0 and 00 add nothing.
    EXPECT_EQ(form->OutsideCounters, (std::array<int32_t, 10>{2, 0, 1, 1, 2, 0, 0, 1, 1, 0}));
    EXPECT_EQ(Caption(268), "00");
    // The history is paged down once per entry.
    EXPECT_EQ(form->richeditMain->PageDownCount(), 4u);
}

// One row of the entry commands' members: what a single entry raises.
struct MemberCase {
    String spin;
    // The index into SpeedButton: the number itself for 1 to 36, 37 for "0" and 38 for "00".
    int button;
    // The label of the one total that rises: 10 for red, 11 for black, 14 for zero, 15 for double
    // zero.
    int total;
    // The visible count label is 218+n and the hidden one is 60+n; "0" uses 217 and 59, "00" uses
    // 218 and 60. For example, 36 gives 254 and 96.
    int count, hiddenCount;
    std::array<int32_t, 10> outside;  // 1-18, 19-36, odd, even, dozens, columns
    String history;
    TColor smallColour, historyColour;
    String colourWord;
};

TEST_F(SpinTest, EachCommandRaisesItsOwnMembers) {
    const std::vector<MemberCase> cases = {
        {"1", 1, 10, 219, 61, {1, 0, 1, 0, 1, 0, 0, 1, 0, 0}, "1      ", kRed, kRed, "RED"},
        {"2", 2, 11, 220, 62, {1, 0, 0, 1, 1, 0, 0, 0, 1, 0}, "       2", kBlack, kYellowGreen, "BLACK"},
        {"10", 10, 11, 228, 70, {1, 0, 0, 1, 1, 0, 0, 1, 0, 0}, "      10", kBlack, kYellowGreen, "BLACK"},
        {"11", 11, 11, 229, 71, {1, 0, 1, 0, 1, 0, 0, 0, 1, 0}, "      11", kBlack, kYellowGreen, "BLACK"},
        {"12", 12, 10, 230, 72, {1, 0, 0, 1, 1, 0, 0, 0, 0, 1}, "12      ", kRed, kRed, "RED"},
        {"13", 13, 11, 231, 73, {1, 0, 1, 0, 0, 1, 0, 1, 0, 0}, "      13", kBlack, kYellowGreen, "BLACK"},
        {"18", 18, 10, 236, 78, {1, 0, 0, 1, 0, 1, 0, 0, 0, 1}, "18      ", kRed, kRed, "RED"},
        {"19", 19, 10, 237, 79, {0, 1, 1, 0, 0, 1, 0, 1, 0, 0}, "19      ", kRed, kRed, "RED"},
        {"24", 24, 11, 242, 84, {0, 1, 0, 1, 0, 1, 0, 0, 0, 1}, "      24", kBlack, kYellowGreen, "BLACK"},
        {"25", 25, 10, 243, 85, {0, 1, 1, 0, 0, 0, 1, 1, 0, 0}, "25      ", kRed, kRed, "RED"},
        {"29", 29, 11, 247, 89, {0, 1, 1, 0, 0, 0, 1, 0, 1, 0}, "      29", kBlack, kYellowGreen, "BLACK"},
        {"36", 36, 10, 254, 96, {0, 1, 0, 1, 0, 0, 1, 0, 0, 1}, "36      ", kRed, kRed, "RED"},
        {"0", 37, 14, 217, 59, {}, "   0   ", kGreen, kGreen, "ZERO"},
        {"00", 38, 15, 218, 60, {}, "   00   ", kGreen, kGreen, "DZERO"},
    };
    // All cases run on one form, so each case compares against a snapshot taken before its click:
    // exactly one total, one hidden count and one visible count must rise by 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spin);
        const auto counters = form->OutsideCounters;
        const auto totals = Totals(), counts = Captions(59, 96), shown = Captions(217, 254);
        // EntryButton must give the same button for the spin's text.
        ASSERT_EQ(form->EntryButton(c.spin), form->SpeedButton[size_t(c.button)]);
        form->SpeedButton[size_t(c.button)]->Click();

        for (size_t i = 0; i < 10; ++i) EXPECT_EQ(form->OutsideCounters[i] - counters[i], c.outside[i]) << "counter " << i;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(StrToInt(Totals()[i]) - StrToInt(totals[i]), kTotals[i] == c.total ? 1 : 0) << "Label" << kTotals[i];
        for (int n = 59; n <= 96; ++n)
            EXPECT_EQ(StrToInt(Caption(n)) - StrToInt(counts[size_t(n - 59)]), n == c.hiddenCount ? 1 : 0) << "Label" << n;
        for (int n = 217; n <= 254; ++n)
            EXPECT_EQ(StrToInt(Caption(n)) - StrToInt(shown[size_t(n - 217)]), n == c.count ? 1 : 0) << "Label" << n;

        // Every store gains exactly one line per entry from the same start, so the history's last
        // index also addresses the other three stores.
        const int last = form->richeditMain->Lines().Count() - 1;
        EXPECT_EQ(form->richeditMain->Lines()[last], c.history);
        EXPECT_EQ(form->richeditMain->RichLines().Attributes(last).Color, c.historyColour);
        EXPECT_EQ(form->RichEdit1->Lines()[last], c.spin);
        EXPECT_EQ(form->RichEdit1->RichLines().Attributes(last).Color, c.smallColour);
        EXPECT_EQ(form->Memo3->Lines()[last], c.spin);
        EXPECT_EQ(form->Memo4->Lines()[last], c.colourWord);
        EXPECT_EQ(Caption(268), c.spin);
    }
}

TEST_F(SpinTest, SameNumberTwiceCountsTwice) {
    // 29 is black, in 19-36, odd, in the third dozen and the second column, so each of these rises
    // by 2 and both history lines are alike.
    Enter({"29", "29"});
    EXPECT_EQ(Caption(11), "2");
    EXPECT_EQ(Caption(247), "2");
    EXPECT_EQ(Caption(89), "2");
    EXPECT_EQ(Caption(213), "2");
    EXPECT_EQ(form->OutsideCounters, (std::array<int32_t, 10>{0, 2, 2, 0, 0, 0, 2, 0, 2, 0}));
    EXPECT_EQ(Lines(form->richeditMain->Lines()), (std::vector<std::string>{"      29", "      29"}));
    EXPECT_EQ(Lines(form->Memo4->Lines()), (std::vector<std::string>{"BLACK", "BLACK"}));
}

// What the record looks like at the moment the history scrolls, and the order of the later
// steps, for each of the three kinds of entry.
TEST_F(SpinTest, StepsRunInTheirOrder) {
    struct AtScroll {
        int historyLines, memo3Lines;
        String total;
    };
    std::vector<AtScroll> scrolls;
    // Each wrapper keeps the form's handler and calls it after recording, so the real scroll and
    // sync still run.
    auto scroll = form->Button11->OnClick;
    form->Button11->OnClick = [&](vcl::TObject* s) {
        steps.push_back("scroll");
        // Total concatenates the red, zero and double-zero totals, for example "110".
        scrolls.push_back({form->richeditMain->Lines().Count(), form->Memo3->Lines().Count(),
                           Caption(10) + Caption(14) + Caption(15)});
        scroll(s);
    };
    auto sync = form->Button12->OnClick;
    form->Button12->OnClick = [&](vcl::TObject* s) {
        steps.push_back("sync");
        sync(s);
    };
    // When the first strategy runs, the spin is fully recorded but not yet shown in the totals.
    auto s1 = form->Button1->OnClick;
    // This wraps the recorder from SetUp. When s1 runs, Memo3 and Memo4 are equally long, the last
    // spin is on label 268, and the visible copies still differ from the totals because the sync
    // has not run.
    form->Button1->OnClick = [&](vcl::TObject* s) {
        EXPECT_EQ(form->Memo3->Lines().Count(), form->Memo4->Lines().Count());
        EXPECT_EQ(form->Memo3->Lines()[form->Memo3->Lines().Count() - 1], Caption(268));
        EXPECT_NE(Caption(212) + Caption(214) + Caption(215), Caption(10) + Caption(14) + Caption(15));
        s1(s);
    };

    const std::vector<std::string> order{"scroll", "s1", "s2", "s3", "s4", "s5", "sync"};
    Enter({"7"});
    EXPECT_EQ(steps, order);
    steps.clear();
    Enter({"0"});
    EXPECT_EQ(steps, order);
    steps.clear();
    Enter({"00"});
    EXPECT_EQ(steps, order);

    // The scroll happens at a different point for each kind. For 7 it comes before anything is
    // recorded ("000"). For 0, the two history lines and its zero total exist but Memo3 still has
    // one line. For 00 it comes first, so nothing of 00 is counted yet.
    ASSERT_EQ(scrolls.size(), 3u);
    // 7: before its counts and its lines.
    EXPECT_EQ(scrolls[0].historyLines, 0);
    EXPECT_EQ(scrolls[0].total, "000");
    // 0: after its counts and both rich edit lines, before Memo3.
    EXPECT_EQ(scrolls[1].historyLines, 2);
    EXPECT_EQ(scrolls[1].memo3Lines, 1);
    EXPECT_EQ(scrolls[1].total, "110");
    // 00: first of all.
    EXPECT_EQ(scrolls[2].historyLines, 2);
    EXPECT_EQ(scrolls[2].total, "110");
    // Only after the sync do the visible copies show one red, one zero and one double zero.
    EXPECT_EQ(Caption(212) + Caption(214) + Caption(215), "111");
}

TEST_F(SpinTest, StrategyErrorLeavesTheEntryAtThatPoint) {
    // A first entry completes normally, so the visible totals have a completed value to keep.
    Enter({"5"});
    steps.clear();
    form->Button5->OnClick = [this](vcl::TObject*) {
        steps.push_back("s2");
        throw vcl::EConvertError("'' is not a valid integer value");
    };
    const size_t errorsBefore = dialogs.Errors().size();

    // Dispatched this way, the thrown error becomes one error box, with a full stop added to the
    // message, and the entry stops after s2.
    vcl::Application->Dispatch([&] { form->SpeedButton[32]->Click(); });

    const auto errors = dialogs.Errors();
    ASSERT_EQ(errors.size(), errorsBefore + 1);
    EXPECT_EQ(errors.back(), "'' is not a valid integer value.");
    EXPECT_EQ(steps, (std::vector<std::string>{"s1", "s2"}));
    // Recorded in full...
    EXPECT_EQ(Lines(form->Memo3->Lines()), (std::vector<std::string>{"5", "32"}));
    EXPECT_EQ(Lines(form->Memo4->Lines()), (std::vector<std::string>{"RED", "RED"}));
    EXPECT_EQ(Lines(form->richeditMain->Lines()), (std::vector<std::string>{"5      ", "32      "}));
    EXPECT_EQ(Caption(268), "32");
    // 32 has a visible count at 218+32=250 and a hidden count at 60+32=92. The red total reaches 2
    // for the spins 5 and 32.
    EXPECT_EQ(Caption(250), "1");
    EXPECT_EQ(Caption(92), "1");
    EXPECT_EQ(Caption(10), "2");
    // ...but the visible totals keep the last completed entry.
    EXPECT_EQ(Caption(212), "1");

    // A caller pressing in code is left at once too.
    steps.clear();
    // Clicked directly, outside Dispatch, the same error reaches the caller, and again only s1 and
    // s2 run.
    EXPECT_THROW(form->SpeedButton[1]->Click(), vcl::EConvertError);
    EXPECT_EQ(steps, (std::vector<std::string>{"s1", "s2"}));
}

TEST_F(SpinTest, TotalsSyncCopiesTheFourTotals) {
    // Button12 copies labels 10, 11, 14 and 15 to labels 212 to 215 unchanged.
    form->Lbl(10)->SetCaption("7");
    form->Lbl(11)->SetCaption("12");
    form->Lbl(14)->SetCaption("1");
    form->Lbl(15)->SetCaption("30");
    form->Button12->Click();
    EXPECT_EQ(Captions(212, 215), (std::vector<String>{"7", "12", "1", "30"}));
}

TEST_F(SpinTest, EntryLogFollowsAppendsOnly) {
    // Memo2 gains one line per line added to Memo3; clearing Memo3 adds nothing.
    form->Memo3->Lines().Add("17");
    form->Memo3->Lines().Add("00");
    form->Memo3->Lines().Clear();  // as a reset does
    EXPECT_EQ(Lines(form->Memo2->Lines()),
              (std::vector<std::string>{"Действия игрока", "last added=17", "last added=00"}));
}

TEST_F(SpinTest, HistoryScrollsAndNeverKeepsTheFocus) {
    // One click pages the history down once. Focusing the history moves the focus on to Button11.
    form->Button11->Click();
    EXPECT_EQ(form->richeditMain->PageDownCount(), 1u);

    vcl::UserFocus(form->richeditMain);
    EXPECT_EQ(form->ActiveControl(), form->Button11);
}

// The whole road with the real strategies: s2 with an emptied parameter stops the entry after
// the spin is recorded; s5 (selected, it turns its side on every run) and the sync never run.
using SpinRoadTest = FormTest;

TEST_F(SpinRoadTest, EmptiedS2ParameterStopsTheEntry) {
    // With strategy 5 selected, an entry flips S5Side. A later value equal to the flipped one
    // shows that s5 did not run.
    form->SelectStrategyMenuItem(5);
    const uint8_t before = form->S5Side;
    Enter({"5"});
    const uint8_t side = form->S5Side;
    ASSERT_NE(side, before);
    // Typing into Edit[6] empties Edit[2] as well, and that empty text is what s2 fails to
    // convert.
    vcl::UserType(form->Edit[6], "");  // the s2 parameter on the settings page
    ASSERT_EQ(form->Edit[2]->Text(), "");
    const size_t errorsBefore = dialogs.Errors().size();

    vcl::Application->Dispatch([&] { form->EntryButton("32")->Click(); });

    ASSERT_EQ(dialogs.Errors().size(), errorsBefore + 1);
    EXPECT_EQ(dialogs.Errors().back(), "'' is not a valid integer value.");
    EXPECT_EQ(Lines(form->Memo3->Lines()), (std::vector<std::string>{"5", "32"}));
    EXPECT_EQ(form->Lbl(268)->Caption(), "32");
    EXPECT_EQ(form->Lbl(10)->Caption(), "2");
    // The visible red total stays 1, so the sync did not run either.
    EXPECT_EQ(form->Lbl(212)->Caption(), "1");
    EXPECT_EQ(form->S5Side, side);
}

TEST(SpinEntryButton, MapsSpinValuesToTheirCommands) {
    TempCwd cwd;
    LayShippedFiles(cwd.Path());
    DialogRecorder dialogs;
    tracker::TForm1 form(vcl::Application);
    // Only these exact texts map to buttons. Leading zeros, spaces, signs, 37, "000" and words
    // give nullptr.
    const std::vector<std::pair<String, int>> valid{{"1", 1}, {"9", 9}, {"10", 10}, {"36", 36}, {"0", 37}, {"00", 38}};
    for (const auto& [spin, button] : valid) EXPECT_EQ(form.EntryButton(spin), form.SpeedButton[size_t(button)]) << spin;
    for (const String spin : {"", "37", "01", "000", "-1", "1 ", "undo", "X"})
        EXPECT_EQ(form.EntryButton(spin), nullptr) << '"' << spin << '"';
}

}  // namespace
