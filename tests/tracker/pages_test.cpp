// Pages and tabs, the settings page's switches and the statistics page.
#include <gtest/gtest.h>

#include "support/form_fixture.h"
#include "tracker/form1.h"
#include "tracker/tables.h"

namespace {

using namespace testsupport;
using tracker::Page;
using vcl::TMouseButton;

// Adds helpers over the fixture's form: which page is up, which picture a tab shows, presses made
// as a user would, and statistics cells found by name.
class PagesTest : public FormTest {
protected:
    // Which pages show, judged by one member of each.
    std::array<bool, 4> Shown() const {
        // The order here matches the tab array in the first test: index 0 goes with tab 114, 1
        // with 129, 2 with 115 and 3 with 110. Later tests read Shown()[0] as the page that is up
        // at the start.
        return {form->richeditMain->Visible(), form->Edit[5]->Visible(), form->Img(131)->Visible(),
                form->Img(141)->Visible()};
    }
    // A selected tab shows pics/menu2_01.jpg and every other tab shows pics/menu2_02.jpg, so this
    // file name is how the tests tell which tab is marked.
    std::string TabPicture(int image) const { return form->Img(image)->Picture().FileName(); }
    // Goes through vcl::UserMouseDown so the handler sees a user's mouse-down with the given
    // button; the default is the left button.
    void Press(vcl::TControl* c, TMouseButton b = TMouseButton::mbLeft) { vcl::UserMouseDown(c, b); }
    // Searches the tracker's cell table by name and writes the cell's position to index. It throws
    // when no cell has that name, so a misspelt name fails the test instead of pressing some other
    // image.
    const tracker::StatsCell& StatsCellNamed(const std::string& name, int& index) const {
        const auto& cells = tracker::StatsCells();
        for (size_t i = 0; i < cells.size(); ++i)
            if (name == cells[i].name) {
                index = int(i);
                return cells[i];
            }
        throw std::runtime_error("no cell " + name);
    }
    // A right press on the cell's image; label 265 then holds the message built from that press,
    // such as "Element RED dropped out: 0 times.".
    std::string PressStats(const std::string& name) {
        int index = 0;
        const auto& cell = StatsCellNamed(name, index);
        Press(form->Img(cell.image), TMouseButton::mbRight);
        return form->Lbl(265)->Caption();
    }
};

// Tabs are pressed through their images and through their caption labels, with all three mouse
// buttons, and each case starts from the page the previous case left.
TEST_F(PagesTest, EachTabShowsItsPageAndMarksItsTab) {
    struct Case {
        const char* control;  // what is pressed
        TMouseButton button;
        std::array<bool, 4> shown;
        int selectedTab;
    };
    const Case cases[] = {
        {"Image129", TMouseButton::mbLeft, {false, true, false, false}, 129},
        {"Label18", TMouseButton::mbRight, {false, false, true, false}, 115},
        {"Image110", TMouseButton::mbMiddle, {false, false, false, true}, 110},
        {"Label200", TMouseButton::mbRight, {true, false, false, false}, 114},
        {"Image115", TMouseButton::mbLeft, {false, false, true, false}, 115},
        {"Label17", TMouseButton::mbLeft, {false, true, false, false}, 129},
        {"Image114", TMouseButton::mbRight, {true, false, false, false}, 114},
    };
    // The two arrays run in parallel: captions[i] is the caption of tabs[i]. The marked tab's
    // caption turns black and the other three turn white.
    const int tabs[4] = {114, 129, 115, 110};
    const int captions[4] = {200, 17, 18, 5};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        Press(form->Find(c.control), c.button);
        EXPECT_EQ(Shown(), c.shown);
        // All four tabs are checked in every case, so a tab that stays marked after another is
        // pressed also fails.
        for (int i = 0; i < 4; ++i) {
            const bool selected = tabs[i] == c.selectedTab;
            EXPECT_EQ(TabPicture(tabs[i]), selected ? "pics/menu2_01.jpg" : "pics/menu2_02.jpg");
            EXPECT_EQ(form->Lbl(captions[i])->Font().Color, selected ? vcl::clBlack : vcl::clWhite);
        }
    }
    // None of the seven presses may raise an error dialog.
    EXPECT_TRUE(dialogs.Errors().empty());
}

// Label 5, the caption of tab 110, differs from the other captions: a right mouse-down leaves the
// first page up, and only UserClick's full left click switches pages.
TEST_F(PagesTest, TheRecognizerCaptionTakesOnlyACompletedLeftClick) {
    Press(form->Lbl(5), TMouseButton::mbRight);
    EXPECT_TRUE(Shown()[0]);
    vcl::UserClick(form->Lbl(5));
    EXPECT_EQ(Shown(), (std::array<bool, 4>{false, false, false, true}));
}

TEST_F(PagesTest, OpeningTheRecognizerPageClearsTheStrategyAndSizesTheBrowser) {
    Press(form->Img(110));
    // Showing the recognizer page sets label 269 to "0".
    EXPECT_EQ(form->Lbl(269)->Caption(), "0");
    EXPECT_TRUE(form->WebBrowser1->BrowserVisible());
    // The browser gets 633 by 473 when this page shows and is shrunk to width 0 and hidden when
    // another tab is pressed.
    EXPECT_EQ(form->WebBrowser1->Width(), 633);
    EXPECT_EQ(form->WebBrowser1->Height(), 473);
    EXPECT_TRUE(form->sSpeedButton[1]->Visible());
    EXPECT_TRUE(form->sSpeedButton[7]->Visible());
    EXPECT_EQ(form->sComboBox1->ItemIndex(), 0);
    // On the first show the combo box sits on item 0 with the text "Choose Casino".
    EXPECT_EQ(form->sComboBox1->Text(), "Choose Casino");
    // The help page stays loaded: showing the page never navigates.
    EXPECT_EQ(form->WebBrowser1->NavigateCount(), 1);

    // A chosen casino stays chosen; a waiting number hides Recognize on the next show.
    form->sComboBox1->SetItemIndex(2);
    // A RecognizerState of 2 stands for the waiting number named in the comment above; on the next
    // show it hides speed button 1 while button 7 stays visible.
    form->RecognizerState = 2;
    Press(form->Img(114));
    EXPECT_EQ(form->WebBrowser1->Width(), 0);
    EXPECT_FALSE(form->WebBrowser1->BrowserVisible());
    EXPECT_FALSE(form->sSpeedButton[7]->Visible());
    EXPECT_EQ(form->Lbl(269)->Caption(), "0");  // leaving does not restore the strategy
    Press(form->Img(110));
    EXPECT_EQ(form->sComboBox1->ItemIndex(), 2);
    EXPECT_FALSE(form->sSpeedButton[1]->Visible());
    EXPECT_TRUE(form->sSpeedButton[7]->Visible());
}

// Image 134 is shown by hand first. Pressing tab 129 hides it, and returning to tab 114 does not
// show it again, although that page's hint label is visible.
TEST_F(PagesTest, TheChipStaysHiddenAfterARoundTrip) {
    form->Img(134)->Show();
    Press(form->Img(129));
    EXPECT_FALSE(form->Img(134)->Visible());
    Press(form->Img(114));
    EXPECT_FALSE(form->Img(134)->Visible());
    EXPECT_TRUE(form->labelPodskazkaText->Visible());
}

TEST_F(PagesTest, TheStatisticsLinkLeavesTheSameStateAsTheTab) {
    // Tab 114 is pressed between the two routes, so the second route starts from another page. The
    // link and tab 115 must then give the same pages, the same tab picture, and an unmarked tab
    // 110.
    vcl::UserClick(form->labelStatistics);
    const auto byLink = Shown();
    const std::string linkTab = TabPicture(115);
    Press(form->Img(114));
    Press(form->Img(115));
    EXPECT_EQ(byLink, Shown());
    EXPECT_EQ(linkTab, TabPicture(115));
    EXPECT_EQ(TabPicture(110), "pics/menu2_02.jpg");
}

TEST_F(PagesTest, AMissingTabPictureStopsTheHandler) {
    // The pictures are copied into the working folder so that one of them can be removed without
    // touching the shared set.
    CopyPictures(cwd.Path());
    fs::remove(cwd.Path() / "pics" / "menu2_01.jpg");
    Press(form->Img(129));
    // The failed load gives exactly one error, and it names the missing file. The handler stops
    // there, so the first page stays up and caption 17 stays white.
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_NE(dialogs.Errors()[0].find("menu2_01.jpg"), std::string::npos);
    EXPECT_TRUE(Shown()[0]);
    EXPECT_EQ(form->Lbl(17)->Font().Color, vcl::clWhite);
}

TEST_F(PagesTest, CompactnessSwitchesHeightAndPromotionInTwoLanguages) {
    // In mode "2" with compactness on, text link s takes LinkCaption[s-1] and shows only when
    // ShowFlag[s-1] is non-empty. Link 3 has the flag "", so it is hidden, and the gif banners are
    // hidden too.
    form->Feed.Mode = "2";
    form->Feed.LinkCaption = {"one", "two", "three", "four"};
    form->Feed.ShowFlag = {"1", "1", "", "1"};
    Press(form->Lbl(262));
    EXPECT_EQ(form->Lbl(262)->Caption(), "On");
    // Compactness on sets the form height to 578; off sets it to 683.
    EXPECT_EQ(form->Height(), 578);
    EXPECT_EQ(form->Compactness, 1);
    EXPECT_EQ(form->TextLink(2)->Caption(), "two");
    EXPECT_TRUE(form->TextLink(1)->Visible());
    EXPECT_FALSE(form->TextLink(3)->Visible());
    EXPECT_FALSE(form->GifBanner(1)->Visible());

    // Switching the language re-renders the switch's caption for its current state ("An" for on)
    // without toggling it.
    vcl::UserMouseDown(form->Img(126));  // German
    EXPECT_EQ(form->Lbl(262)->Caption(), "An");
    // A right press toggles the switch as well. Off in mode "2" shows all four gif banners
    // whatever their flags are and hides the text links and flash banners.
    Press(form->Lbl(262), TMouseButton::mbRight);
    EXPECT_EQ(form->Lbl(262)->Caption(), "Aus");
    EXPECT_EQ(form->Height(), 683);
    EXPECT_EQ(form->Compactness, 0);
    for (int s = 1; s <= 4; ++s) {
        EXPECT_TRUE(form->GifBanner(s)->Visible());
        EXPECT_FALSE(form->TextLink(s)->Visible());
        EXPECT_FALSE(form->FlashBanner(s)->Visible());
    }
}

TEST_F(PagesTest, CompactnessOffInModeThreeFollowsTheShowFlags) {
    form->Feed.Mode = "3";
    // Each pair of presses turns compactness on and then off, so the off branch runs twice. With
    // the flags as the fixture leaves them, no flash banner shows; with all four flags set to "1",
    // all four show.
    Press(form->Lbl(262));
    Press(form->Lbl(262));
    for (int s = 1; s <= 4; ++s) EXPECT_FALSE(form->FlashBanner(s)->Visible());
    form->Feed.ShowFlag = {"1", "1", "1", "1"};
    Press(form->Lbl(262));
    Press(form->Lbl(262));
    for (int s = 1; s <= 4; ++s) EXPECT_TRUE(form->FlashBanner(s)->Visible());
}

TEST_F(PagesTest, AlwaysOnTopNeitherMovesNorResizes) {
    const int left = form->Left(), top = form->Top(), height = form->Height();
    // Label 263 toggles the topmost state and the AlwaysOnTop field. The left, top and height
    // values are compared as one tuple, so any change among them fails.
    Press(form->Lbl(263));
    EXPECT_TRUE(form->Topmost());
    EXPECT_EQ(form->AlwaysOnTop, 1);
    EXPECT_EQ(form->Lbl(263)->Caption(), "On");
    EXPECT_EQ(std::make_tuple(form->Left(), form->Top(), form->Height()), std::make_tuple(left, top, height));
    Press(form->Lbl(263));
    EXPECT_FALSE(form->Topmost());
    EXPECT_EQ(form->Lbl(263)->Caption(), "Off");
}

TEST_F(PagesTest, RouletteTypeSwapsTheThreeDoubleZeroCells) {
    // The first press selects European (RouletteType 1) and puts the emblem on the three cells.
    // These paths use backslashes, unlike the tab pictures, and are compared as exact strings.
    Press(form->Lbl(2));
    EXPECT_EQ(form->Lbl(2)->Caption(), "European");
    EXPECT_EQ(form->RouletteType, 1);
    for (int image : {17, 58, 132}) EXPECT_EQ(form->Img(image)->Picture().FileName(), "pics\\66brindle.jpg");
    Press(form->Lbl(2));
    EXPECT_EQ(form->Lbl(2)->Caption(), "American");
    EXPECT_EQ(form->RouletteType, 0);
    // Going back to American restores image 17 to 66u.jpg and images 58 and 132 to 09u.jpg.
    EXPECT_EQ(form->Img(17)->Picture().FileName(), "pics\\66u.jpg");
    EXPECT_EQ(form->Img(58)->Picture().FileName(), "pics\\09u.jpg");
    EXPECT_EQ(form->Img(132)->Picture().FileName(), "pics\\09u.jpg");
}

TEST_F(PagesTest, AMissingEmblemChangesTheCaptionButNotTheType) {
    CopyPictures(cwd.Path());
    fs::remove(cwd.Path() / "pics" / "66brindle.jpg");
    // With the emblem missing, one error appears. The caption has already become "European", but
    // RouletteType stays 0, so the caption is set before the load and the type after it.
    Press(form->Lbl(2));
    EXPECT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_EQ(form->Lbl(2)->Caption(), "European");
    EXPECT_EQ(form->RouletteType, 0);
}

TEST_F(PagesTest, StatisticsCellsReportTheirCounts) {
    Press(form->Img(115));
    EXPECT_EQ(PressStats("RED"), "Element RED dropped out: 0 times.");
    // The spins 1, 1 and 36 give: RED 3 (both numbers are red), ODD 2 and EVEN 1, 1ST12 2 and
    // 3RD12 1, LOW 2TO1 2 and HIGH 2TO1 1, and 0 gets none.
    Enter({"1", "1", "36"});
    const std::pair<const char*, int> expected[] = {
        {"1", 2},     {"36", 1},       {"1-18", 2},        {"19-36", 1},    {"ODD", 2},
        {"EVEN", 1},  {"RED", 3},      {"BLACK", 0},       {"1ST12", 2},    {"2ND12", 0},
        {"3RD12", 1}, {"LOW 2TO1", 2}, {"Middle 2TO1", 0}, {"HIGH 2TO1", 1}, {"0", 0},
    };
    for (const auto& [name, count] : expected)
        EXPECT_EQ(PressStats(name), "Element " + std::string(name) + " dropped out: " + std::to_string(count) + " times.");
    // The count list follows every spin; the message is a snapshot.
    EXPECT_EQ(form->Lbl(219)->Caption(), "2");
    Enter({"0"});
    // After the 0 spin, the message still shows the count from the earlier press; only a new press
    // recounts, giving 1.
    EXPECT_EQ(form->Lbl(265)->Caption(), "Element 0 dropped out: 0 times.");
    EXPECT_EQ(PressStats("0"), "Element 0 dropped out: 1 times.");
}

TEST_F(PagesTest, OnlyThePressedStatisticsCellLooksPressed) {
    // Only the cells' image numbers are needed here; the index written by the lookup is not used.
    int index = 0;
    const auto& zero = StatsCellNamed("0", index);
    const auto& dz = StatsCellNamed("00", index);
    PressStats("00");
    // The pressed cell shows its "d" picture. Pressing another cell returns the first cell to its
    // "u" picture, and every unpressed cell's name is built from PictureNumber of its picture.
    EXPECT_EQ(form->Img(dz.image)->Picture().FileName(), "pics/09d.jpg");
    PressStats("0");
    EXPECT_EQ(form->Img(dz.image)->Picture().FileName(), "pics/09u.jpg");
    EXPECT_EQ(form->Img(zero.image)->Picture().FileName(), "pics/37d.jpg");
    for (const auto& c : tracker::StatsCells()) {
        if (c.image == zero.image) continue;
        EXPECT_EQ(form->Img(c.image)->Picture().FileName(), "pics/" + tracker::PictureNumber(c.picture) + "u.jpg");
    }
}

TEST_F(PagesTest, OnAEuropeanTableTheDoubleZeroStatisticsCellDoesNothing) {
    // On a European table, the press on 00 changes neither the message nor image 132's emblem. A
    // later press on RED does not put the 09u picture back on image 132.
    Press(form->Lbl(2));
    const std::string before = form->Lbl(265)->Caption();
    PressStats("00");
    EXPECT_EQ(form->Lbl(265)->Caption(), before);
    EXPECT_EQ(form->Img(132)->Picture().FileName(), "pics\\66brindle.jpg");
    PressStats("RED");
    EXPECT_EQ(form->Img(132)->Picture().FileName(), "pics\\66brindle.jpg");
}

TEST_F(PagesTest, ALanguageSwitchReplacesTheCountMessageButKeepsThePressedCell) {
    PressStats("BLACK");
    // The language image 124 replaces the count message with the prompt. Image 138 keeps its "d"
    // picture, so the BLACK cell stays pressed, and in German a new press uses the German wording.
    vcl::UserMouseDown(form->Img(124));
    EXPECT_EQ(form->Lbl(265)->Caption(), "Press any element on the table to see the detailed statistics here.");
    EXPECT_EQ(form->Img(138)->Picture().FileName(), "pics/61d.jpg");
    vcl::UserMouseDown(form->Img(126));
    EXPECT_EQ(PressStats("RED"), "Element RED kommt vor: 0 Mal");
}

}  // namespace
