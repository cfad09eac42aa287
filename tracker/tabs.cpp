// The tab bar: four tab pictures with caption labels switching among the pages.
#include "tracker/form1.h"

namespace tracker {

using namespace vcl;

namespace {

// Pairs a page with the numbers of its tab picture and caption label.
struct Tab {
    Page page;
    int image;
    int label;
};
// Label5 is the recognizer tab's caption, which Label5Click ties to that tab.
constexpr Tab kTabs[4] = {{Page::Strategies, 114, 200},
                          {Page::Settings, 129, 17},
                          {Page::Statistics, 115, 18},
                          {Page::Recognizer, 110, 5}};

}  // namespace

// Gives the chosen tab menu2_01 and a black caption and the other three menu2_02 and white
// captions, then shows the chosen page and hides the rest.
void TForm1::SelectTab(Page tab) {
    for (const auto& t : kTabs)
        if (t.page == tab) Img(t.image)->Picture().LoadFromFile("pics/menu2_01.jpg");
    for (const auto& t : kTabs)
        if (t.page != tab) Img(t.image)->Picture().LoadFromFile("pics/menu2_02.jpg");
    for (const auto& t : kTabs) Lbl(t.label)->SetFontColor(t.page == tab ? clBlack : clWhite);
    // Each case shows exactly one page and hides the other three, and the recognizer's show or
    // hide always comes last.
    switch (tab) {
    case Page::Strategies:
        ShowPage(Page::Strategies, true);
        ShowPage(Page::Settings, false);
        ShowPage(Page::Statistics, false);
        ShowPage(Page::Recognizer, false);
        break;
    case Page::Settings:
        ShowPage(Page::Strategies, false);
        ShowPage(Page::Statistics, false);
        ShowPage(Page::Settings, true);
        ShowPage(Page::Recognizer, false);
        break;
    case Page::Statistics:
        ShowPage(Page::Strategies, false);
        ShowPage(Page::Settings, false);
        ShowPage(Page::Statistics, true);
        ShowPage(Page::Recognizer, false);
        break;
    case Page::Recognizer:
        ShowPage(Page::Strategies, false);
        ShowPage(Page::Settings, false);
        ShowPage(Page::Statistics, false);
        ShowPage(Page::Recognizer, true);
        break;
    }
}

void TForm1::Label5Click(TObject*) { SelectTab(Page::Recognizer); }

// The link shows only on the strategies page, where the recognizer tab is already off, so it
// leaves the recognizer's tab and page alone.
void TForm1::labelStatisticsClick(TObject*) {
    Img(115)->Picture().LoadFromFile("pics/menu2_01.jpg");
    Img(114)->Picture().LoadFromFile("pics/menu2_02.jpg");
    Img(129)->Picture().LoadFromFile("pics/menu2_02.jpg");
    // Labels 18, 200 and 17 are the captions of the statistics, strategies and settings tabs in
    // kTabs.
    Lbl(18)->SetFontColor(clBlack);
    Lbl(200)->SetFontColor(clWhite);
    Lbl(17)->SetFontColor(clWhite);
    ShowPage(Page::Strategies, false);
    ShowPage(Page::Settings, false);
    ShowPage(Page::Statistics, true);
}

}  // namespace tracker
