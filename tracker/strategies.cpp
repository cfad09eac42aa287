// The five strategies, their shared outputs (indicator, tip, chip, highlights) and the menu.
#include <algorithm>
#include <array>
#include <cstdio>

#include "common/spin.h"
#include "tracker/form1.h"

namespace tracker {

using namespace vcl;

namespace {

bool IsSelected(const TForm1& f, const char* strategy) { return f.Lbl(269)->Caption() == strategy; }

// Indicator, tip and chip of a strategy's outcome (s1..s5 as 1..5).
void Tell(TForm1& f, int strategy, const char* indicator, const char* tipKey, bool chip) {
    f.Indicators[size_t(strategy - 1)] = indicator;
    f.labelPodskazkaText->SetCaption(f.GetLangText(tipKey));
    f.Img(134)->SetVisible(chip);
}

// s1's colour code of one colour word; none for an unknown word.
const char* ColourCode(const String& word) {
    if (word == "RED") return "1";
    if (word == "BLACK") return "0";
    if (word == "ZERO") return "2";
    if (word == "DZERO") return "3";
    return "";
}

// The last n lines of the coloured number list as numbers ("0" and "00" both read 0).
template <class F>
void ForLastSpins(const TForm1& f, int n, F&& each) {
    const TStrings& spins = f.RichEdit1->Lines();
    for (int i = spins.Count() - std::max(n, 0); i < spins.Count(); ++i) each(StrToInt(spins[i]));
}

// The single-zero wheel, three times over so that an offset of up to 19 either way from the
// middle copy stays inside.
constexpr std::array<int, 37> kWheel{0,  32, 15, 19, 4,  21, 2,  25, 17, 34, 6,  27, 13,
                                     36, 11, 30, 8,  23, 10, 5,  24, 16, 33, 1,  20, 14,
                                     31, 9,  22, 18, 29, 7,  28, 12, 35, 3,  26};
constexpr std::array<int, 111> kWheel3 = [] {
    std::array<int, 111> t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = kWheel[i % 37];
    return t;
}();

}  // namespace

double TForm1::PrefixMatchPercent(const String& a, const String& b) {
    const size_t longer = std::max(a.size(), b.size());
    const size_t shorter = std::min(a.size(), b.size());
    size_t k = 0;
    while (k < shorter && a[k] == b[k]) ++k;
    if (k == 0) return 0;
    return double(k) / double(longer) * 100;
}

void TForm1::Button1Click(TObject*) {
    if (ComboBox1->ItemIndex() != 0) return;
    TStrings& log = Memo2->Lines();
    log.Clear();
    log.Add("Стратегия - измененный мартингейл. (Красное - Черное)");
    int n = 5;
    if (Edit[1]->Text().empty())
        log.Add("Дополнительный параметр не был введен, его значение будет 5 (по умолчанию).");
    else
        n = StrToInt(Edit[1]->Text());
    // A run of fewer than one spin says nothing, as a record shorter than the run.
    if (n < 1 || Memo3->Lines().Count() < n) {
        log.Add("Выпавшая последовательность еще меньше, чем дополнительный параметр");
        return;
    }
    const TStrings& colours = Memo4->Lines();
    String run;
    for (int i = colours.Count() - n; i < colours.Count(); ++i) run += ColourCode(colours.Line(i));
    const String last = ColourCode(colours.Line(colours.Count() - 1));
    String same;
    for (int i = 0; i < n; ++i) same += last;

    if (PrefixMatchPercent(same, run) == 100) {
        log.Add("Вся последовательность одного цвета, пора ставить на противоположный!");
        if (!IsSelected(*this, "1")) return;
        if (run.find('1') != String::npos) {
            Tell(*this, 1, "V", "labelPodskazkaText_s1_allred", true);
            UnlightAllCells();
            LightCell(cBlack);
            for (int k = 1; k <= 36; ++k)
                if (!common::IsRed(k)) LightCell(k);
        } else if (run.find('0') != String::npos) {
            Tell(*this, 1, "V", "labelPodskazkaText_s1_allblack", true);
            UnlightAllCells();
            LightCell(cRed);
            for (int k = 1; k <= 36; ++k)
                if (common::IsRed(k)) LightCell(k);
        }
        // A run of zeros or of double zeros suggests nothing.
        return;
    }
    if (!IsSelected(*this, "1")) return;
    Tell(*this, 1, "X", "labelPodskazkaText_s1_allnone", false);
    UnlightAllCells();
}

void TForm1::Button5Click(TObject*) {
    const int n = StrToInt(Edit[2]->Text());
    if (RichEdit1->Lines().Count() < n) return;
    int odd = 0, even = 0;
    ForLastSpins(*this, n, [&](int v) { ++(v % 2 != 0 ? odd : even); });
    if (!IsSelected(*this, "2")) return;
    // With n = 0 both runs hold and both are shown in turn; the even one stays.
    if (odd == n) {
        Tell(*this, 2, "V", "labelPodskazkaText_s2_allnechet", true);
        UnlightAllCells();
        LightCell(cEven);
        for (int k = 2; k <= 36; k += 2) LightCell(k);
    }
    if (even == n) {
        Tell(*this, 2, "V", "labelPodskazkaText_s2_allchet", true);
        UnlightAllCells();
        LightCell(cOdd);
        for (int k = 1; k <= 35; k += 2) LightCell(k);
    }
    if (odd != n && even != n) {
        Tell(*this, 2, "X", "labelPodskazkaText_s2_allnone", false);
        UnlightAllCells();
    }
}

void TForm1::Button6Click(TObject*) {
    const int n = StrToInt(Edit[3]->Text());
    if (RichEdit1->Lines().Count() < n) return;
    int high = 0, low = 0;
    ForLastSpins(*this, n, [&](int v) { ++(v > 18 ? high : low); });
    if (!IsSelected(*this, "3")) return;
    if (high == n) {
        Tell(*this, 3, "V", "labelPodskazkaText_s3_allbolshe", true);
        UnlightAllCells();
        LightCell(c1to18);
        for (int k = 1; k <= 18; ++k) LightCell(k);
        LightCell(cDozen1);
    }
    if (low == n) {
        Tell(*this, 3, "V", "labelPodskazkaText_s3_allmenshe", true);
        UnlightAllCells();
        LightCell(c19to36);
        for (int k = 19; k <= 36; ++k) LightCell(k);
        LightCell(cDozen3);
    }
    if (high != n && low != n) {
        Tell(*this, 3, "X", "labelPodskazkaText_s3_allnone", false);
        UnlightAllCells();
    }
}

void TForm1::Button7Click(TObject*) {
    const int n = StrToInt(Edit[4]->Text());
    if (!IsSelected(*this, "4")) return;
    if (RichEdit1->Lines().Count() < n) {
        // The highlights stay as they were.
        Tell(*this, 4, "X", "labelPodskazkaText_s4_none", false);
        return;
    }
    Tell(*this, 4, "V", "labelPodskazkaText_s4_done", true);
    UnlightAllCells();
    // Index 1..36 the numbers, 37 the zero, 38 the double zero; ties go to the lower index.
    std::array<int, 39> counts{};
    for (int i = 1; i <= 36; ++i) counts[size_t(i)] = StrToInt(Lbl(60 + i)->Caption());
    counts[37] = StrToInt(Lbl(59)->Caption());
    counts[38] = StrToInt(Lbl(60)->Caption());
    std::array<bool, 39> chosen{};
    for (int round = 0; round < 4; ++round) {
        int best = 0;
        for (int i = 1; i <= 38; ++i)
            if (!chosen[size_t(i)] && (best == 0 || counts[size_t(i)] > counts[size_t(best)])) best = i;
        chosen[size_t(best)] = true;
        LightCell(best == 37 ? 0 : best == 38 ? int(cDoubleZero) : best);
    }
}

void TForm1::Button8Click(TObject*) {
    if (!IsSelected(*this, "5")) return;
    const String& last = Lbl(268)->Caption();
    if (last == "X") return;
    // The double zero stands where the zero pocket is.
    const int number = common::SpinNumber(last);
    if (number < 0) return;
    const int p = 37 + int(std::find(kWheel.begin(), kWheel.end(), number) - kWheel.begin());
    UnlightAllCells();
    // The fifth indicator reads "X" even while a sector is shown.
    if (S5Side == 1) {
        Tell(*this, 5, "X", "labelPodskazkaText_s5_left", true);
        for (int d = -19; d <= -7; ++d) LightCell(kWheel3[size_t(p + d)]);
        S5Side = 0;
    } else {
        Tell(*this, 5, "X", "labelPodskazkaText_s5_right", true);
        for (int d = 7; d <= 19; ++d) LightCell(kWheel3[size_t(p + d)]);
        S5Side = 1;
    }
}

void TForm1::SelectStrategyMenuItem(int k) {
    for (int item = 1; item <= 5; ++item) {
        char file[32];
        std::snprintf(file, sizeof file, "pics/menu03_%02d.jpg", item == k ? item : item + 5);
        Img(116 + item)->Picture().LoadFromFile(file);
    }
    for (int item = 1; item <= 4; ++item) Lbl(200 + item)->SetFontColor(item == k ? clBlack : clWhite);
    UnlightAllCells();
    Lbl(269)->SetCaption(IntToStr(k));
    TButton* const commands[5] = {Button1, Button5, Button6, Button7, Button8};
    commands[k - 1]->Click();
}

}  // namespace tracker
