// The four pages: sets of controls shown and hidden together.
#include <vector>

#include "tracker/form1.h"

namespace tracker {

using namespace vcl;

namespace {

// Appends the prefix followed by each number from from to to inclusive, so Label, 201, 204 gives
// Label201 .. Label204; it appends nothing when from exceeds to.
void AddRange(std::vector<String>& v, const char* prefix, int from, int to) {
    for (int i = from; i <= to; ++i) v.push_back(prefix + IntToStr(i));
}

// Each page's control names are built once, on the first call, and the same vectors are returned
// on every later call.
const std::vector<String>& Members(Page page) {
    static const std::vector<String> strategies = [] {
        std::vector<String> v;
        AddRange(v, "Image", 117, 122);
        AddRange(v, "Label", 201, 204);
        AddRange(v, "Image", 1, 16);
        AddRange(v, "Image", 17, 57);
        AddRange(v, "Image", 58, 109);
        AddRange(v, "Label", 205, 215);
        for (const char* n : {"richeditMain", "labelPodskazka", "labelPodskazkaText", "labelStrategies",
                              "labelStatistics"})
            v.push_back(n);
        return v;
    }();
    static const std::vector<String> settings = [] {
        std::vector<String> v{"Image130"};
        AddRange(v, "Edit", 5, 8);
        AddRange(v, "Label", 256, 261);
        for (const char* n : {"Label4", "Label262", "Label263", "Label2"}) v.push_back(n);
        return v;
    }();
    static const std::vector<String> statistics = [] {
        std::vector<String> v{"Image131"};
        // Label217 .. Label254 are the 38 count labels that each spin entry raises: 0, then 00,
        // then 1..36.
        AddRange(v, "Label", 217, 254);
        for (const char* n : {"Image132", "Image133"}) v.push_back(n);
        AddRange(v, "Image", 135, 140);
        AddRange(v, "Image", 142, 183);
        AddRange(v, "Label", 264, 267);
        return v;
    }();
    // The recognizer's members other than those its show and hide treat one by one.
    static const std::vector<String> recognizer = [] {
        std::vector<String> v{"Image112", "sComboBox1", "sButton6"};
        AddRange(v, "Image", 184, 189);
        // sSpeedButton1 and sSpeedButton7 are left out; ShowPage shows and hides them on its own.
        for (int i : {3, 4, 5, 6, 2, 8}) v.push_back("sSpeedButton" + IntToStr(i));
        return v;
    }();
    switch (page) {
    case Page::Strategies: return strategies;
    case Page::Settings: return settings;
    case Page::Statistics: return statistics;
    // The recognizer, and any other value, reaches the return after the switch.
    case Page::Recognizer: break;
    }
    return recognizer;
}

}  // namespace

void TForm1::ShowPage(Page page, bool visible) {
    if (page != Page::Recognizer) {
        for (const auto& name : Members(page))
            if (TControl* c = Find(name)) c->SetVisible(visible);
        // Hiding the strategies also hides the chip picture that Tell shows; showing them leaves
        // the chip hidden until a strategy shows it again.
        if (page == Page::Strategies && !visible) Img(134)->Hide();
        return;
    }
    if (visible) {
        Img(141)->Show();
        // Label269 holds the selected strategy number, which each strategy compares with "1" ..
        // "5", so "0" turns every strategy off while the recognizer is open.
        Lbl(269)->SetCaption("0");
        Img(113)->Show();
        WebBrowser1->SetBrowserVisible(true);
        // The browser takes 633 by 473 pixels when shown and shrinks to 0 by 0 when hidden,
        // keeping its position.
        WebBrowser1->SetBounds(WebBrowser1->Left(), WebBrowser1->Top(), 633, 473);
        WebBrowser1->Show();
        sSpeedButton[1]->SetVisible(RecognizerState == 1);
        // Each recognizer name is used without a null check, so every one must resolve to a
        // control.
        for (const auto& name : Members(page)) Find(name)->Show();
        // A combo box without a selection gets its first item.
        if (sComboBox1->ItemIndex() == -1) sComboBox1->SetItemIndex(0);
        sSpeedButton[7]->Show();
    } else {
        Img(141)->Hide();
        Img(113)->Hide();
        WebBrowser1->SetBrowserVisible(false);
        WebBrowser1->SetBounds(WebBrowser1->Left(), WebBrowser1->Top(), 0, 0);
        WebBrowser1->Hide();
        for (const auto& name : Members(page)) Find(name)->Hide();
        sSpeedButton[1]->Hide();
        sSpeedButton[7]->Hide();
    }
}

}  // namespace tracker
