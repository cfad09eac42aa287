// The three switches of the settings page: compactness, always on top, roulette type.
#include "tracker/form1.h"

namespace tracker {

using namespace vcl;

namespace {

// Flips a switch label between its two words; returns whether it now reads the enabled word.
bool Flip(TLabel* label, const String& on, const String& off) {
    // Any caption other than the enabled word becomes that word, so a label still showing a word
    // from a previous language always switches on at its next press.
    label->SetCaption(label->Caption() != on ? on : off);
    return label->Caption() == on;
}

}  // namespace

// Compactness switch: the enabled word shrinks the window to 578 pixels and puts text links in
// place of the four banners; the disabled word restores 683 pixels and the banners.
void TForm1::Label262MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    const String on = GetLangText("label262enabled");
    const String off = GetLangText("label262disabled");
    if (Flip(Lbl(262), on, off)) {
        SetHeight(578);
        Compactness = 1;
        for (int s = 1; s <= 4; ++s) TextLink(s)->SetCaption(Feed.LinkCaption[size_t(s - 1)]);
        for (int s = 1; s <= 4; ++s) FlashBanner(s)->Hide();
        for (int s = 1; s <= 4; ++s) GifBanner(s)->Hide();
        // Each of the four link slots shows only where its ShowFlag entry is "1"; slot s reads
        // entry s - 1.
        for (int s = 1; s <= 4; ++s) TextLink(s)->SetVisible(Feed.ShowFlag[size_t(s - 1)] == "1");
    } else if (Lbl(262)->Caption() == off) {
        SetHeight(683);
        Compactness = 0;
        // Mode "1" shows every flash banner and "2" every GIF banner; "3" shows only the flash
        // banners whose ShowFlag is "1"; any other mode shows none.
        if (Feed.Mode == "1") {
            for (int s = 1; s <= 4; ++s) FlashBanner(s)->Show();
        } else if (Feed.Mode == "2") {
            for (int s = 1; s <= 4; ++s) GifBanner(s)->Show();
        } else if (Feed.Mode == "3") {
            for (int s = 1; s <= 4; ++s) FlashBanner(s)->SetVisible(Feed.ShowFlag[size_t(s - 1)] == "1");
        }
        for (int s = 1; s <= 4; ++s) TextLink(s)->Hide();
    }
}

void TForm1::Label263MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    const String on = GetLangText("label263enabled");
    const String off = GetLangText("label263disabled");
    if (Flip(Lbl(263), on, off)) {
        SetTopmost(true);
        AlwaysOnTop = 1;
    } else if (Lbl(263)->Caption() == off) {
        SetTopmost(false);
        AlwaysOnTop = 0;
    }
}

void TForm1::Label2MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    const String on = GetLangText("label2enabled");
    const String off = GetLangText("label2disabled");
    if (Flip(Lbl(2), on, off)) {
        // The enabled word gives all three double-zero cells (input Image17, highlight Image58,
        // statistics Image132) the same picture; the disabled word restores picture 66 for the
        // input cell and 09 for the other two, as listed in tables.cpp.
        Img(17)->Picture().LoadFromFile("pics\\66brindle.jpg");
        Img(58)->Picture().LoadFromFile("pics\\66brindle.jpg");
        Img(132)->Picture().LoadFromFile("pics\\66brindle.jpg");
        RouletteType = 1;
    } else if (Lbl(2)->Caption() == off) {
        Img(17)->Picture().LoadFromFile("pics\\66u.jpg");
        Img(58)->Picture().LoadFromFile("pics\\09u.jpg");
        Img(132)->Picture().LoadFromFile("pics\\09u.jpg");
        RouletteType = 0;
    }
}

}  // namespace tracker
