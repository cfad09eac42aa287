// The casino choice, the matching against the selected table, and the tables' files.
#include <climits>
#include <map>

#include "recognizer_fixture.h"

namespace {

using namespace rectest;
using testsupport::CrLf;

// Prepare fills table 1 and puts a forged picture on the screen; Match then presses the two
// buttons and reads the number the form chose from label 16.
class MatchingTest : public RecognizerTest {
protected:
    // Table 1 with every signature `others` except the given ones; the screen shows a picture
    // whose CRC, read as signed, is c.
    void Prepare(int32_t c, int32_t others, const std::map<int, int32_t>& signatures) {
        for (int n = 0; n <= 36; ++n) {
            auto it = signatures.find(n);
            Table(1).SetLine(n, std::to_string(it == signatures.end() ? others : it->second));
        }
        // The cast keeps the bit pattern. For c = -700 the CRC is 4294966596, and the form reads
        // it back as the signed -700.
        Show(PictureWithCrc(uint32_t(c)));
    }
    std::string Match() {
        form->sButton4->Click();
        form->Button13->Click();
        return form->Lbl(16)->Caption();
    }
};

// The distance is the absolute difference of signed values, with no 32-bit wrap. With CRC
// INT32_MIN and others INT32_MAX, every line is 4294967295 away, and number 20 at INT32_MAX - 1
// wins by being 4294967294 away. In "far from everything", 31 is 1999999999 away, against
// 2000000000 for 30 and 2000000001 for 0. Ties go to the lower number: 990 and 1010 are both 10
// from 1000, so 3 beats 4.
TEST_F(MatchingTest, PicksTheNearestSignatureAndTheLowerNumberOnATie) {
    struct Case {
        const char* what;
        int32_t c, others;
        std::map<int, int32_t> signatures;
        const char* best;
    };
    const Case cases[] = {
        {"exact", 1000, 5000000, {{17, 1000}}, "17"},
        {"exact tie", 1000, 5000000, {{22, 1000}, {9, 1000}}, "9"},
        {"equal distances either side", 1000, 5000000, {{4, 990}, {3, 1010}}, "3"},
        {"nearest, not equal", -700, 5000000, {{30, -650}, {12, -800}}, "30"},
        {"all equal", 123456, 0, {}, "0"},
        {"all equal to the CRC", 123456, 123456, {}, "0"},
        {"far from everything", 0, INT32_MAX, {{30, 2000000000}, {31, -1999999999}, {0, 2000000001}}, "31"},
        {"5 and -5 are 10 apart", -5, 1000, {{0, -16}, {3, 5}}, "3"},
        // 2147483647 and -2147483648 are 4294967295 apart, the largest distance.
        {"extremes", INT32_MIN, INT32_MAX, {{5, 0}}, "5"},
        {"extremes the other way", INT32_MAX, INT32_MIN, {{36, -1}}, "36"},
        {"largest distance against the next", INT32_MIN, INT32_MAX, {{20, INT32_MAX - 1}}, "20"},
        {"zero distance at 36 only", INT32_MAX, INT32_MIN, {{36, INT32_MAX}}, "36"},
    };
    ChooseCasino(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.c, c.others, c.signatures);
        EXPECT_EQ(Match(), c.best);
        // Each match reads the whole table into SignatureSet, so afterwards it mirrors table 1
        // line for line.
        for (int n = 0; n <= 36; ++n) EXPECT_EQ(std::to_string(form->SignatureSet[size_t(n)]), Table(1).Line(n));
    }
    EXPECT_TRUE(dialogs.Errors().empty());
}

// With no casino chosen, SignatureSet stays all zeros. Every distance then ties and 0 wins.
TEST_F(MatchingTest, BeforeAnyCasinoTheSignatureSetsZerosGiveZero) {
    // The tables would pick 17; they are not looked at.
    Prepare(1017, 5000000, {{17, 1017}});
    EXPECT_EQ(Match(), "0");
    EXPECT_EQ(form->SignatureSet, (std::array<int32_t, 37>{}));
}

TEST_F(MatchingTest, ABadLineStopsTheMatchingThereKeepingWhatWasRead) {
    ChooseCasino(1);
    Prepare(4000, 9000, {{2, 4000}});
    EXPECT_EQ(Match(), "2");
    Table(1).SetLine(5, "12x");
    Table(1).SetLine(3, "4000");
    Table(1).SetLine(8, "4000");
    form->sButton4->Click();
    vcl::UserClick(form->Button13);
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_EQ(dialogs.Errors()[0], "'12x' is not a valid integer value.");
    EXPECT_EQ(form->SignatureSet[3], 4000);  // read before the bad line
    EXPECT_EQ(form->SignatureSet[8], 9000);  // after it: as before
    EXPECT_EQ(form->Lbl(16)->Caption(), "2");
}

TEST_F(MatchingTest, AShortTableFileFailsOnItsFirstMissingLine) {
    testsupport::WriteFile(cwd.Path() / "casi4.txt", CrLf({"1", "2", "3"}));
    Recreate();
    ChooseCasino(4);
    vcl::UserClick(form->Button13);
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_EQ(dialogs.Errors()[0], "'' is not a valid integer value.");
    EXPECT_EQ(form->SignatureSet[2], 3);
}

// Each slot gets a distinct tracking address, so the browser's location shows which slot a casino
// navigated to.
class CasinoChoiceTest : public RecognizerTest {
protected:
    void SetUp() override {
        RecognizerTest::SetUp();
        for (int s = 1; s <= 4; ++s) form->Feed.TrackingAddress[size_t(s - 1)] = "http://track/slot" + std::to_string(s);
    }
    vcl::TWebBrowser* Browser() { return form->WebBrowser1; }
};

// The items map to slots out of order: item 1 to slot 3, 2 to 1, 3 to 4 and 4 to 2. The table
// always equals the item number. Item 1 comes again at the end to show that a repeated choice
// navigates again.
TEST_F(CasinoChoiceTest, EachCasinoOpensItsSlotsTrackingAddressAndSelectsItsTable) {
    struct Case {
        int item;
        const char* address;
        int table;
    };
    // Fallowin, Varnel, the fourth casino, Tresmond.
    const Case cases[] = {{1, "http://track/slot3", 1}, {2, "http://track/slot1", 2}, {3, "http://track/slot4", 3},
                          {4, "http://track/slot2", 4}, {1, "http://track/slot3", 1}};
    OpenRecognizerPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const int before = Browser()->NavigateCount();
        ChooseCasino(c.item);
        EXPECT_EQ(Browser()->NavigateCount(), before + 1);
        EXPECT_EQ(Browser()->LocationURL(), c.address);
        EXPECT_EQ(form->SelectedCasinoTable, c.table);
    }
}

// Item 0 is the "Choose Casino" placeholder. It keeps the table and the browser from the earlier
// choice.
TEST_F(CasinoChoiceTest, ChoosingTheFirstItemChangesNothing) {
    OpenRecognizerPage();
    ChooseCasino(3);
    const int before = Browser()->NavigateCount();
    ChooseCasino(0);
    EXPECT_EQ(form->sComboBox1->Text(), "Choose Casino");
    EXPECT_EQ(form->SelectedCasinoTable, 3);
    EXPECT_EQ(Browser()->NavigateCount(), before);
    EXPECT_EQ(Browser()->LocationURL(), "http://track/slot4");
}

// A default FeedState has empty tracking addresses. The choice still navigates, to "", and still
// selects the table.
TEST_F(CasinoChoiceTest, BeforeTheFeedAnswersTheBrowserIsSentToAnEmptyAddress) {
    form->Feed = tracker::FeedState{};
    const int before = Browser()->NavigateCount();
    ChooseCasino(2);
    EXPECT_EQ(Browser()->NavigateCount(), before + 1);
    EXPECT_EQ(Browser()->LocationURL(), "");
    EXPECT_EQ(form->SelectedCasinoTable, 2);
}

}  // namespace
