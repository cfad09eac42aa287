// The spin record and the 38 per-number entry commands.
#include <array>

#include "common/spin.h"
#include "tracker/form1.h"

namespace tracker {

using namespace vcl;

namespace {

// What one entry command writes.
struct Member {
    String value;          // spin value
    String colourWord;     // line of Memo4
    String historyLine;    // line of richeditMain
    TColor smallColour;    // RichEdit1
    TColor historyColour;  // richeditMain
    int total;             // Label10, Label11, Label14 or Label15
    int count;             // Label217 .. Label254
    int hiddenCount;       // Label59 .. Label96
    // Outside counters raised (-1: none); 1-18 / 19-36, odd / even, dozen, column.
    std::array<int, 4> outside;
    // "0" scrolls the history after its line is added; numbers and "00" before.
    bool scrollFirst;
};

Member NumberMember(int n) {
    const String s = IntToStr(n);
    const bool red = common::IsRed(n);
    Member m;
    m.value = s;
    m.colourWord = red ? "RED" : "BLACK";
    m.historyLine = red ? s + "      " : String(8 - s.size(), ' ') + s;
    m.smallColour = red ? 255 : 0;
    m.historyColour = red ? 255 : clYellowGreen;
    m.total = red ? 10 : 11;
    m.count = 218 + n;
    m.hiddenCount = 60 + n;
    m.outside = {n <= 18 ? 0 : 1, n % 2 == 1 ? 2 : 3, 4 + (n - 1) / 12, 7 + (n - 1) % 3};
    m.scrollFirst = true;
    return m;
}

// Indexed by button number 1..38 (index 0 unused).
const std::array<Member, 39>& Members() {
    static const std::array<Member, 39> table = [] {
        std::array<Member, 39> t{};
        for (int n = 1; n <= 36; ++n) t[size_t(n)] = NumberMember(n);
        t[37] = {"0", "ZERO", "   0   ", 32768, 32768, 14, 217, 59, {-1, -1, -1, -1}, false};
        t[38] = {"00", "DZERO", "   00   ", 32768, 32768, 15, 218, 60, {-1, -1, -1, -1}, true};
        return t;
    }();
    return table;
}

void Raise(TLabel* label) { label->SetCaption(IntToStr(int64_t(StrToInt(label->Caption())) + 1)); }

}  // namespace

void TForm1::AddSmallLine(TRichEdit* edit, const String& text, TColor colour) {
    // Only the text added now takes these attributes; the style stays the control's.
    edit->SelAttributes() = TTextAttributes{colour, "MS Sans Serif", 8, edit->Font().Style};
    edit->Lines().Add(text);
}

void TForm1::AddHistoryLine(TRichEdit* edit, const String& text, TColor colour) {
    edit->SelAttributes() = TTextAttributes{colour, "Comic Sans MS", 12, edit->Font().Style};
    edit->Lines().Add(text);
}

void TForm1::Button11Click(TObject*) { richeditMain->ScrollPageDown(); }

void TForm1::Button12Click(TObject*) {
    Lbl(212)->SetCaption(Lbl(10)->Caption());
    Lbl(213)->SetCaption(Lbl(11)->Caption());
    Lbl(214)->SetCaption(Lbl(14)->Caption());
    Lbl(215)->SetCaption(Lbl(15)->Caption());
}

void TForm1::Memo3Change(TObject*) {
    const TStrings& lines = Memo3->Lines();
    // A clear changes the list too, but adds nothing to log.
    if (lines.Count() == 0) return;
    Memo2->Lines().Add("last added=" + lines[lines.Count() - 1]);
}

void TForm1::richeditMainEnter(TObject*) { FocusControl(Button11); }

void TForm1::SpeedButtonClick(int n) {
    const Member& m = Members().at(size_t(n));
    for (int c : m.outside)
        if (c >= 0) ++OutsideCounters[size_t(c)];
    if (m.scrollFirst) Button11->Click();
    Raise(Lbl(m.total));
    Raise(Lbl(m.count));
    Raise(Lbl(m.hiddenCount));
    AddSmallLine(RichEdit1, m.value, m.smallColour);
    AddHistoryLine(richeditMain, m.historyLine, m.historyColour);
    if (!m.scrollFirst) Button11->Click();
    Memo3->Lines().Add(m.value);
    Memo4->Lines().Add(m.colourWord);
    Lbl(268)->SetCaption(m.value);
    // A strategy that raises leaves the entry here: the spin stays recorded.
    for (TButton* strategy : {Button1, Button5, Button6, Button7, Button8}) strategy->Click();
    Button12->Click();
}

TSpeedButton* TForm1::EntryButton(const String& spin) const {
    if (spin == "0") return SpeedButton[37];
    if (spin == "00") return SpeedButton[38];
    const int n = common::SpinNumber(spin);
    return n >= 1 ? SpeedButton[size_t(n)] : nullptr;
}

}  // namespace tracker
