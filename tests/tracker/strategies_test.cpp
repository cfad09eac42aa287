// The five strategies, their shared outputs and the strategy menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/form_fixture.h"
#include "tracker/form1.h"
#include "tracker/tables.h"

namespace {

using namespace testsupport;
using C = tracker::TForm1;
using Cells = std::set<int>;

// The tip captions the strategies write. Tests compare them with the label text exactly, so
// spelling, spacing and punctuation must match the form's texts character for character.
const char* const kAllRed = "The sequence is red, it's time to bet on black!";
const char* const kAllBlack = "The sequence is black, it's time to bet on red!";
const char* const kAllOdd = "The sequence is odd, it's time to bet on even!";
const char* const kAllEven = "The sequence is even, it's time to bet on odd!";
const char* const kAllHigh = "The sequence is more, it's time to bet on less!";
const char* const kAllLow = "The sequence is less, it's time to bet on more!";
const char* const kNone = "The sequence is smaller than given parametr!";
const char* const kLeaders = "The sequence is more then given parametr, the leaders are marked with chips";
const char* const kLeft = "Left sector is marked";
const char* const kRight = "Right sector marked";

// Lines s1 writes into Memo2. S1WritesItsLogWhetherOrNotSelected shows they appear even when
// another strategy is selected.
const char* const kLogHead = "Стратегия - измененный мартингейл. (Красное - Черное)";
const char* const kLogDefault = "Дополнительный параметр не был введен, его значение будет 5 (по умолчанию).";
const char* const kLogShorter = "Выпавшая последовательность еще меньше, чем дополнительный параметр";
const char* const kLogOneColour = "Вся последовательность одного цвета, пора ставить на противоположный!";

// a is taken by value, so the caller's set stays untouched and the union is returned.
Cells Join(Cells a, const Cells& b) {
    a.insert(b.begin(), b.end());
    return a;
}
// Both ends count, so Range(2, 36, 2) gives the 18 numbers 2, 4, …, 36. If from is greater than
// to, the set is empty.
Cells Range(int from, int to, int step = 1) {
    Cells s;
    for (int n = from; n <= to; n += step) s.insert(n);
    return s;
}
// There are 18 numbers in each colour. 0 and 00 are in neither set, so a zero spin is neither red
// nor black.
const Cells kRedNumbers{1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
const Cells kBlackNumbers{2, 4, 6, 8, 10, 11, 13, 15, 17, 20, 22, 24, 26, 28, 29, 31, 33, 35};
// An expected highlight set is the outside-bet cell plus every number it covers. The low and high
// bets also light a dozen cell.
const Cells kBetBlack = Join({C::cBlack}, kBlackNumbers);
const Cells kBetRed = Join({C::cRed}, kRedNumbers);
const Cells kBetEven = Join({C::cEven}, Range(2, 36, 2));
const Cells kBetOdd = Join({C::cOdd}, Range(1, 35, 2));
const Cells kBetLow = Join({C::c1to18, C::cDozen1}, Range(1, 18));
const Cells kBetHigh = Join({C::c19to36, C::cDozen3}, Range(19, 36));

// Every helper reads or writes the fixture's form, so a test that calls Create gets fresh state
// for all of them.
class StrategyTest : public FormTest {
protected:
    // The cells showing their lit picture.
    Cells Lit() const {
        // A cell counts as lit when its image file name ends in "d.jpg". The size check comes
        // first because compare with a start position past the end of a shorter name would throw.
        Cells s;
        for (const auto& c : tracker::HighlightCells()) {
            const std::string& f = form->Img(c.image)->Picture().FileName();
            if (f.size() >= 5 && f.compare(f.size() - 5, 5, "d.jpg") == 0) s.insert(c.cell);
        }
        return s;
    }
    std::string Tip() const { return form->labelPodskazkaText->Caption(); }
    bool Chip() const { return form->Img(134)->Visible(); }
    // Strategies are numbered from 1 and the array from 0. at() throws for any k outside 1..5.
    std::string Indicator(int k) const { return form->Indicators.at(size_t(k - 1)); }
    std::string Selected() const { return form->Lbl(269)->Caption(); }
    // Parameter of s1..s4.
    void Param(int k, const std::string& text) { form->Edit[size_t(k)]->SetText(text); }
    // Picking runs the picked strategy at once on the spins entered so far, so set its parameter
    // before picking.
    void Pick(int k) { form->SelectStrategyMenuItem(k); }
    std::vector<std::string> Log() const { return Lines(form->Memo2->Lines()); }

    // Some outputs no strategy would write, so that "left alone" is seen.
    void Mark() {
        // ExpectMarked checks exactly these five outputs, so the two methods must be changed
        // together.
        form->labelPodskazkaText->SetCaption("untouched");
        form->Img(134)->Show();
        form->Indicators = {"i1", "i2", "i3", "i4", "i5"};
        form->LightCell(C::cDozen3);
        form->LightCell(C::cDoubleZero);
    }
    void ExpectMarked(const char* where) {
        // Failures are tagged with the caller's label, so a failing loop case names itself.
        SCOPED_TRACE(where);
        EXPECT_EQ(Tip(), "untouched");
        EXPECT_TRUE(Chip());
        EXPECT_EQ(form->Indicators, (std::array<std::string, 5>{"i1", "i2", "i3", "i4", "i5"}));
        EXPECT_EQ(Lit(), (Cells{C::cDozen3, C::cDoubleZero}));
    }
};

// ---- shared outcome of s1 to s4 ----------------------------------------------------------------

struct RunCase {
    const char* name;
    int strategy;
    const char* param;
    // Spins are entered in order, and the last one is the most recent.
    std::vector<std::string> spins;
    const char* tip;
    const char* indicator;
    bool chip;
    Cells lit;
};

// Example: "s1 last three red" has parameter 3 and spins 2, 36, 3, 5. Only the last three (36, 3,
// 5) are looked at, all are red, so black is lit. "s1 empty means five" shows an empty parameter
// counts as 5. With a parameter of 0, s2 and s3 treat the empty run as holding both ways, and the
// even or low side wins.
const RunCase kRuns[] = {
    {"s1 one red", 1, "1", {"1"}, kAllRed, "V", true, kBetBlack},
    {"s1 one black", 1, "1", {"1", "2"}, kAllBlack, "V", true, kBetRed},
    {"s1 last three red", 1, "3", {"2", "36", "3", "5"}, kAllRed, "V", true, kBetBlack},
    {"s1 mixed", 1, "3", {"1", "2", "3"}, kNone, "X", false, {}},
    {"s1 zero breaks a run", 1, "2", {"1", "0"}, kNone, "X", false, {}},
    {"s1 empty means five", 1, "", {"2", "4", "6", "8", "10"}, kAllBlack, "V", true, kBetRed},
    {"s2 all odd", 2, "3", {"2", "1", "3", "35"}, kAllOdd, "V", true, kBetEven},
    {"s2 zeros count as even", 2, "3", {"0", "00", "2"}, kAllEven, "V", true, kBetOdd},
    {"s2 mixed", 2, "3", {"1", "2", "3"}, kNone, "X", false, {}},
    {"s2 zero: both runs hold, even stays", 2, "0", {"1"}, kAllEven, "V", true, kBetOdd},
    {"s2 negative", 2, "-1", {"1"}, kNone, "X", false, {}},
    {"s3 all high", 3, "2", {"19", "36"}, kAllHigh, "V", true, kBetLow},
    {"s3 18 and zeros are low", 3, "3", {"18", "0", "00"}, kAllLow, "V", true, kBetHigh},
    {"s3 18 then 19", 3, "2", {"18", "19"}, kNone, "X", false, {}},
    {"s3 zero: both runs hold, low stays", 3, "0", {"36"}, kAllLow, "V", true, kBetHigh},
    {"s3 negative", 3, "-2", {"36"}, kNone, "X", false, {}},
};

TEST_F(StrategyTest, RunStrategiesSignalTheOtherSide) {
    for (const auto& c : kRuns) {
        SCOPED_TRACE(c.name);
        // Create rebuilds the form for each case, so parameters, spins and highlights from the
        // previous case cannot leak in.
        Create();
        Param(c.strategy, c.param);
        Pick(c.strategy);
        Enter(c.spins);
        EXPECT_EQ(Selected(), std::to_string(c.strategy));
        EXPECT_EQ(Tip(), c.tip);
        EXPECT_EQ(Indicator(c.strategy), c.indicator);
        EXPECT_EQ(Chip(), c.chip);
        EXPECT_EQ(Lit(), c.lit);
    }
}

// A mixed run after a signal takes the signal back.
TEST_F(StrategyTest, AMixedRunClearsTheSignal) {
    // With parameter 2, the spins 20 and 22 signal for each of s1 to s3. The single 1 that follows
    // breaks colour, parity and half at once, so one spin sequence serves all three.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        Create();
        Param(k, "2");
        Pick(k);
        Enter({"20", "22"});  // black, even, high
        ASSERT_EQ(Indicator(k), "V");
        ASSERT_TRUE(Chip());
        Enter({"1"});  // red, odd, low
        EXPECT_EQ(Tip(), kNone);
        EXPECT_EQ(Indicator(k), "X");
        EXPECT_FALSE(Chip());
        EXPECT_EQ(Lit(), Cells{});
    }
}

// Cases in which even the selected strategy leaves tip, chip, indicator and highlights alone.
TEST_F(StrategyTest, CasesThatChangeNothing) {
    struct Case {
        const char* name;
        int strategy;
        const char* param;
        std::vector<std::string> spins;
    };
    // s1 writes nothing when its parameter is 0 or negative, or when the run holds only zeros. s2
    // with parameter 0 does signal (see kRuns), so the strategies differ on the zero edge.
    const Case cases[] = {
        {"s1 fewer spins", 1, "3", {"1", "2"}},
        {"s1 all zero", 1, "2", {"0", "0"}},
        {"s1 all double zero", 1, "1", {"00"}},
        {"s1 parameter 0", 1, "0", {"1", "1"}},
        {"s1 negative parameter", 1, "-4", {"1"}},
        {"s2 fewer spins", 2, "3", {"1", "3"}},
        {"s3 fewer spins", 3, "4", {"20", "30", "19"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Create();
        Param(c.strategy, c.param);
        Pick(c.strategy);
        // Marking comes after the pick because picking clears highlights and may run the strategy.
        Mark();
        Enter(c.spins);
        ExpectMarked("after the spins");
    }
}

// ---- s1 ----------------------------------------------------------------------------------------

TEST_F(StrategyTest, S1WritesItsLogWhetherOrNotSelected) {
    struct Case {
        const char* name;
        int selected;
        const char* param;
        std::vector<std::string> spins;
        std::vector<std::string> log;
    };
    // An empty parameter adds the default line. A parameter below one logs "shorter". A lone 0
    // with parameter 1 logs one colour, although zeros leave the tip alone. A mixed run leaves
    // only the head line.
    const Case cases[] = {
        {"default, short", 1, "", {"1"}, {kLogHead, kLogDefault, kLogShorter}},
        {"default, long enough", 1, "", {"1", "3", "5", "7", "9"}, {kLogHead, kLogDefault, kLogOneColour}},
        {"one colour", 1, "2", {"1", "2", "4"}, {kLogHead, kLogOneColour}},
        {"mixed", 1, "2", {"2", "1"}, {kLogHead}},
        {"all zero", 1, "1", {"0"}, {kLogHead, kLogOneColour}},
        {"below one", 1, "0", {"1"}, {kLogHead, kLogShorter}},
        {"not selected", 3, "1", {"1"}, {kLogHead, kLogOneColour}},
        {"not selected, short", 2, "", {"1"}, {kLogHead, kLogDefault, kLogShorter}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Create();
        Param(1, c.param);
        Pick(c.selected);
        Enter(c.spins);
        EXPECT_EQ(Log(), c.log);
    }
}

TEST_F(StrategyTest, S1RestsWhileItsVariantIsNotChosen) {
    Param(1, "1");
    // With no variant chosen in the combo box, s1 writes no outputs and no head line. The log then
    // holds only the two player-action lines.
    form->ComboBox1->SetItemIndex(-1);
    Mark();
    Enter({"1"});
    ExpectMarked("s1 idle");
    EXPECT_EQ(Log(), (std::vector<std::string>{"Действия игрока", "last added=1"}));
}

TEST_F(StrategyTest, PrefixMatchPercent) {
    struct Case {
        const char *a, *b;
        double percent;
    };
    // The cases fit: length of the common leading run over the longer length, times 100. For
    // example, "111" and "110" share 2 of 3 digits, giving 66.67, and "1203" and "1213" share 2 of
    // 4, giving 50. Any first-digit mismatch gives 0.
    const Case cases[] = {
        {"1111", "1111", 100.0},      {"111", "110", 200.0 / 3},  {"0", "1", 0.0},
        {"12", "1234", 50.0},         {"1234", "12", 50.0},       {"1203", "1213", 50.0},
        {"0111", "1111", 0.0},        {"3", "3", 100.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // EXPECT_DOUBLE_EQ allows a few ulps, so 200.0 / 3 matches however the division is
        // rounded.
        EXPECT_DOUBLE_EQ(C::PrefixMatchPercent(c.a, c.b), c.percent);
    }
}

// ---- s4 ----------------------------------------------------------------------------------------

TEST_F(StrategyTest, S4MarksTheFourLeaders) {
    // v is taken by value, so nested calls build one sequence: five 17s, five 3s, then two 0s.
    auto repeat = [](std::vector<std::string> v, const std::string& s, int n) {
        for (int i = 0; i < n; ++i) v.push_back(s);
        return v;
    };
    struct Case {
        const char* name;
        const char* param;
        uint8_t rouletteType;
        std::vector<std::string> spins;
        Cells leaders;
    };
    // Ties rank the lower number first, with 0 after 36 and 00 after 0. Numbers never spun fill
    // the free places, so "no spins" lights 1 to 4. A parameter of 0 or below signals with no
    // spins at all. Lit is a set, so the order is tested separately below.
    const Case cases[] = {
        {"ties go to the lower number, 0 after 36",
         "0", 0, repeat(repeat(repeat({}, "17", 5), "3", 5), "0", 2), {3, 17, 0, 1}},
        {"no spins", "0", 0, {}, {1, 2, 3, 4}},
        {"negative parameter", "-3", 0, {}, {1, 2, 3, 4}},
        {"double zero leads", "0", 0, {"00", "00", "5", "5", "7"}, {5, C::cDoubleZero, 7, 1}},
        {"double zero loses ties to 0", "0", 0, {"00", "0", "36", "2"}, {2, 36, 0, C::cDoubleZero}},
        {"enough spins", "3", 0, {"9", "9", "36"}, {9, 36, 1, 2}},
        {"single-zero table", "2", 1, {"0", "0"}, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Create();
        // The table type is set before the spins, so the ranking runs with it. On the single-zero
        // table, the two 0s lead and 1, 2, 3 follow.
        form->RouletteType = c.rouletteType;
        Param(4, c.param);
        Pick(4);
        Enter(c.spins);
        EXPECT_EQ(Tip(), kLeaders);
        EXPECT_EQ(Indicator(4), "V");
        EXPECT_TRUE(Chip());
        EXPECT_EQ(Lit(), c.leaders);
    }
}

TEST_F(StrategyTest, S4LightsTheLeadersInTheOrderChosen) {
    // The real pictures are copied into the working directory so that each leader's lit picture
    // can load.
    CopyPictures(cwd.Path());
    Param(4, "0");
    Pick(4);
    Enter({"17", "17", "3", "3", "0"});
    // Leaders 3, 17, 0, 1: without the zero's lit picture the last one stays dark.
    std::filesystem::remove(cwd.Path() / "pics" / "37d.jpg");
    // The leaders are relit in rank order 3, 17, 0, 1. Loading stops with the exception at 0, so 1
    // stays dark. Only this order explains exactly {3, 17} being lit.
    EXPECT_THROW(form->Button7->Click(), vcl::EFOpenError);
    EXPECT_EQ(Lit(), (Cells{3, 17}));
}

TEST_F(StrategyTest, S4WithTooFewSpinsKeepsTheHighlights) {
    // Two 8s with parameter 1 make 8 the leader, and 1, 2, 3 fill the rest.
    Param(4, "1");
    Pick(4);
    Enter({"8", "8"});
    ASSERT_EQ(Lit(), (Cells{8, 1, 2, 3}));
    Param(4, "50");
    // Three spins are fewer than 50, so s4 writes its "none" tip and hides the chip. It does not
    // clear the leaders lit before.
    Enter({"11"});
    EXPECT_EQ(Tip(), kNone);
    EXPECT_EQ(Indicator(4), "X");
    EXPECT_FALSE(Chip());
    EXPECT_EQ(Lit(), (Cells{8, 1, 2, 3}));
}

// ---- s5 ----------------------------------------------------------------------------------------

TEST_F(StrategyTest, S5MarksSectorsAlternatelyRightAndLeft) {
    struct Case {
        const char* name;
        uint8_t side;
        const char* spin;
        const char* tip;
        Cells lit;
    };
    // Each side marks 13 wheel neighbours of the spun number and wraps around the wheel's end.
    // Side 0 gives the right sector and 1 the left. 00 is handled as 0.
    const Case cases[] = {
        {"0 right", 0, "0", kRight, {25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5}},
        {"0 left", 1, "0", kLeft, {10, 5, 24, 16, 33, 1, 20, 14, 31, 9, 22, 18, 29}},
        {"26 right wraps", 0, "26", kRight, {2, 25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10}},
        {"17 left wraps through zero", 1, "17", kLeft, {31, 9, 22, 18, 29, 7, 28, 12, 35, 3, 26, 0, 32}},
        {"00 as 0", 0, "00", kRight, {25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5}},
        {"00 as 0, left", 1, "00", kLeft, {10, 5, 24, 16, 33, 1, 20, 14, 31, 9, 22, 18, 29}},
        {"32 right", 0, "32", kRight, {17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Create();
        // With no spins there is no last number, so s5 does not run and the side set next stays as
        // set.
        Pick(5);  // before any spin: no run, no flip
        form->S5Side = c.side;
        // Indicator 5 and the red cell are set beforehand so the test can see that s5 writes "X"
        // and drops earlier highlights.
        form->Indicators[4] = "V";
        form->LightCell(C::cRed);
        Enter({c.spin});
        EXPECT_EQ(Tip(), c.tip);
        EXPECT_TRUE(Chip());
        EXPECT_EQ(Indicator(5), "X");
        EXPECT_EQ(Lit(), c.lit);
        EXPECT_EQ(form->S5Side, 1 - c.side);
    }
}

TEST_F(StrategyTest, S5FlipsOnlyOnItsOwnRuns) {
    // The default selection is s1. s5 flips its side only when it is the strategy that ran.
    Enter({"4"});  // s1 selected: s5 leaves the side alone
    EXPECT_EQ(form->S5Side, 0);
    Pick(5);  // runs on last number 4: right
    EXPECT_EQ(Tip(), kRight);
    EXPECT_EQ(form->S5Side, 1);
    Pick(5);  // picked again: left of the same number
    EXPECT_EQ(Tip(), kLeft);
    EXPECT_EQ(form->S5Side, 0);
    // After the second pick the side is 0, so this 0 lights the right sector and the side flips
    // back to 1.
    Enter({"0"});
    EXPECT_EQ(Lit(), (Cells{25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5}));
    EXPECT_EQ(form->S5Side, 1);
}

TEST_F(StrategyTest, PickingS5BeforeAnySpinOnlyClearsTheHighlights) {
    // Picking s5 with no spins only clears highlights and sets the selected label. Tip, chip,
    // indicators and side keep the marked values.
    Mark();
    form->S5Side = 1;
    Pick(5);
    EXPECT_EQ(Tip(), "untouched");
    EXPECT_TRUE(Chip());
    EXPECT_EQ(form->Indicators, (std::array<std::string, 5>{"i1", "i2", "i3", "i4", "i5"}));
    EXPECT_EQ(Lit(), Cells{});
    EXPECT_EQ(form->S5Side, 1);
    EXPECT_EQ(Selected(), "5");
}

// ---- selection --------------------------------------------------------------------------------

TEST_F(StrategyTest, OnlyTheSelectedStrategySpeaks) {
    // Parameters with which every strategy would signal after one odd, red, low spin.
    for (int k = 1; k <= 3; ++k) Param(k, "1");
    // With these parameters, the spins 1 and 3 would make every strategy signal. That makes the
    // silence before the first pick a real test.
    Param(4, "0");
    form->Lbl(269)->SetCaption("0");  // the recognizer page was opened
    Mark();
    Enter({"1", "3"});
    ExpectMarked("none selected");
    EXPECT_EQ(form->S5Side, 0);

    // Picking runs s2 on the spins already entered. Only indicator 2 changes, and s5's side is
    // untouched.
    Pick(2);
    EXPECT_EQ(Tip(), kAllOdd);
    EXPECT_EQ(form->Indicators, (std::array<std::string, 5>{"i1", "V", "i3", "i4", "i5"}));
    EXPECT_EQ(Lit(), kBetEven);
    Enter({"5"});
    EXPECT_EQ(form->Indicators, (std::array<std::string, 5>{"i1", "V", "i3", "i4", "i5"}));
    EXPECT_EQ(Lit(), kBetEven);
    EXPECT_EQ(form->S5Side, 0);
}

TEST_F(StrategyTest, MenuPicturesAndLabelsFollowThePick) {
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        Pick(k);
        for (int item = 1; item <= 5; ++item) {
            char want[32];
            // The picked item shows its own number and the others show number + 5. For example,
            // picking 2 gives item 1 "pics/menu03_06.jpg" and item 2 "pics/menu03_02.jpg". %02d
            // pads to two digits.
            std::snprintf(want, sizeof want, "pics/menu03_%02d.jpg", item == k ? item : item + 5);
            EXPECT_EQ(form->Img(116 + item)->Picture().FileName(), want) << "item " << item;
        }
        // Only items 1 to 4 have a label: black when picked, white otherwise.
        for (int item = 1; item <= 4; ++item)
            EXPECT_EQ(form->Lbl(200 + item)->Font().Color, item == k ? vcl::clBlack : vcl::clWhite)
                << "label of item " << item;
        EXPECT_EQ(Selected(), std::to_string(k));
    }
}

TEST_F(StrategyTest, AnyButtonOnAPictureOrLabelPicks) {
    // Image 116 + k and label 200 + k belong to item k, so 119 picks 3 and label 204 picks 4. The
    // mouse button does not matter.
    vcl::UserMouseDown(form->Img(119), vcl::TMouseButton::mbRight);
    EXPECT_EQ(Selected(), "3");
    vcl::UserMouseDown(form->Lbl(204), vcl::TMouseButton::mbMiddle);
    EXPECT_EQ(Selected(), "4");
    EXPECT_EQ(Tip(), kNone);  // s4 ran: fewer spins than 50
    vcl::UserMouseDown(form->Img(121));
    EXPECT_EQ(Selected(), "5");
    EXPECT_EQ(form->Img(121)->Picture().FileName(), "pics/menu03_05.jpg");
    // No error box appeared: s4's default parameter reads as a number.
    EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(StrategyTest, APickClearsTheHighlightsBeforeTheStrategyRuns) {
    // Parameter 1 and one red spin give the black bet.
    Param(1, "1");
    Enter({"1"});
    ASSERT_EQ(Lit(), kBetBlack);
    // Picked again, it finds the same run and lights it again.
    Pick(1);
    EXPECT_EQ(Lit(), kBetBlack);
    // With too few spins the highlights go, but tip and chip stay as they were.
    Param(1, "3");
    // One spin is fewer than 3, so s1 writes nothing. The empty highlight set therefore comes from
    // the pick, and the earlier tip, chip and indicator remain.
    Pick(1);
    EXPECT_EQ(Lit(), Cells{});
    EXPECT_EQ(Tip(), kAllRed);
    EXPECT_TRUE(Chip());
    EXPECT_EQ(Indicator(1), "V");
    // s4 with too few spins keeps the highlights, so only the pick clears them.
    Param(1, "1");
    Pick(1);
    ASSERT_EQ(Lit(), kBetBlack);
    // s4 writes its "none" tip but keeps highlights, so only the pick can have emptied them.
    Pick(4);
    EXPECT_EQ(Lit(), Cells{});
    EXPECT_EQ(Tip(), kNone);
    EXPECT_FALSE(Chip());
}

TEST_F(StrategyTest, AParameterThatIsNoNumberEndsTheEntryAtItsStrategy) {
    struct Case {
        const char* name;
        int edit;  // settings page edit the user empties
        int param;
        const char* text;
        std::string error;
    };
    // Settings edits 6 to 8 mirror parameters 2 to 4. The error text quotes the entry as given,
    // including an empty one.
    const Case cases[] = {
        {"s2 emptied", 6, 2, "", "'' is not a valid integer value."},
        {"s3 not a number", 7, 3, "x5", "'x5' is not a valid integer value."},
        {"s4 emptied", 8, 4, "", "'' is not a valid integer value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Create();
        vcl::DialogLog().clear();
        // s5 is selected so the failing strategy is not, showing the parameter is read on every
        // spin anyway.
        Pick(5);  // the failing strategy is not selected: it fails all the same
        vcl::UserType(form->Edit[size_t(c.edit)], c.text);
        ASSERT_EQ(form->Edit[size_t(c.param)]->Text(), c.text);
        // Entering the spin runs s1 first and then the failing strategy. The error ends the entry
        // there, so s5 and the totals sync after it never run, and the stored spin and counter
        // stay as proof.
        vcl::UserMouseDown(form->Find<vcl::TImage>("Image46"));  // the cell of 1
        EXPECT_EQ(dialogs.Errors(), std::vector<std::string>{c.error});
        // The spin is recorded; s5 and the totals sync did not run.
        EXPECT_EQ(Lines(form->Memo3->Lines()), std::vector<std::string>{"1"});
        EXPECT_EQ(form->Lbl(10)->Caption(), "1");
        EXPECT_EQ(form->Lbl(212)->Caption(), "0");
        EXPECT_EQ(Lit(), Cells{});
        EXPECT_EQ(form->S5Side, 0);
        // s1 ran before the failure.
        EXPECT_EQ(Log().front(), kLogHead);
    }
}

TEST_F(StrategyTest, AHugeParameterGivesOneShortBoxAndTheSpinIsRecorded) {
    // Both texts are far longer than the box shows. Each box keeps 63 characters and then an
    // ellipsis mark, while the edits keep the full text.
    const std::string digits(2000000, '7');
    const std::string pasted = "12 " + std::string(500000, 'x');
    struct Case {
        const char* name;
        std::function<void()> set;
        std::string value, error;
    };
    const Case cases[] = {
        {"line 42 of the settings file",
         [&] {
             auto lines = DefaultSettingsLines();
             lines[42] = digits;
             WriteFile(cwd.Path() / "settings.txt", CrLf(lines));
             Create();
         },
         digits, "'" + std::string(63, '7') + "\xE2\x80\xA6' is not a valid integer value."},
        {"a text pasted into the field",
         [&] {
             Create();
             // Typing into Edit[5] sets s1's parameter through the mirroring.
             vcl::UserType(form->Edit[5], pasted);
         },
         pasted, "'12 " + std::string(60, 'x') + "\xE2\x80\xA6' is not a valid integer value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        ASSERT_EQ(form->Edit[1]->Text(), c.value);
        // The log is cleared after setup, so exactly one box must come from the spin.
        vcl::DialogLog().clear();
        vcl::UserMouseDown(form->Find<vcl::TImage>("Image46"));  // the cell of 1
        EXPECT_EQ(dialogs.Errors(), std::vector<std::string>{c.error});
        EXPECT_EQ(Lines(form->Memo3->Lines()), std::vector<std::string>{"1"});
        // Only the box is short: the parameter keeps its text.
        EXPECT_EQ(form->Edit[1]->Text(), c.value);
        EXPECT_EQ(form->Edit[5]->Text(), c.value);
    }
}

TEST_F(StrategyTest, AHugeStoredParameterEndsEverySpinAtItsStrategyAndIsSavedAsLoaded) {
    const std::string digits(2000000, '7');
    const std::string notInteger = "' is not a valid integer value.";
    struct Case {
        const char* name;
        size_t line;
        std::string value, box;
        std::vector<std::string> log;  // s1's log: whether s1 ran to its end
    };
    const Case cases[] = {
        {"s1", 42, digits, "'" + std::string(63, '7') + "\xE2\x80\xA6" + notInteger, {kLogHead}},
        {"s2", 43, digits, "'" + std::string(63, '7') + "\xE2\x80\xA6" + notInteger, {kLogHead, kLogShorter}},
        {"s4", 45, digits, "'" + std::string(63, '7') + "\xE2\x80\xA6" + notInteger, {kLogHead, kLogShorter}},
        // Shaped like a path, the value keeps its last part in the box.
        {"s3, a path", 44, digits + "/12", "'" + std::string(60, '7') + "\xE2\x80\xA6/12" + notInteger,
         {kLogHead, kLogShorter}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = DefaultSettingsLines();
        lines[c.line] = c.value;
        WriteFile(cwd.Path() / "settings.txt", CrLf(lines));
        Create();
        Pick(5);  // s5 runs last: its side flips only when the spin gets that far
        vcl::DialogLog().clear();
        // Each spin adds one more box and one more recorded spin, and changes nothing else. The
        // failure repeats instead of being remembered.
        for (size_t spin = 1; spin <= 2; ++spin) {
            vcl::UserMouseDown(form->Find<vcl::TImage>("Image46"));  // the cell of 1
            EXPECT_EQ(dialogs.Errors(), std::vector<std::string>(spin, c.box));
            EXPECT_EQ(Lines(form->Memo3->Lines()), std::vector<std::string>(spin, "1"));
            EXPECT_EQ(Log(), c.log);
            EXPECT_EQ(form->S5Side, 0);
            EXPECT_EQ(form->Lbl(212)->Caption(), "0");  // the totals sync did not run
        }
        // The close is dispatched through the application so that it runs the form's normal
        // closing path, which writes the settings file.
        vcl::Application->Dispatch([&] { form->Close(); });
        // The close writes the place, the language and the feed mode; the rest goes back as loaded.
        lines[39] = vcl::IntToStr(form->Top());
        lines[40] = vcl::IntToStr(form->Left());
        lines[41] = vcl::IntToStr(form->Language);
        lines[47] = form->Feed.Mode;
        // The whole file is compared, including the two-million-digit line, which must be saved
        // unshortened.
        EXPECT_TRUE(ReadFile(cwd.Path() / "settings.txt") == CrLf(lines));
    }
}

}  // namespace
