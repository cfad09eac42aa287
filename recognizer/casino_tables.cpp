// Casino choice, matching against the selected table, storing and offset steps.
#include "recognizer/casino_tables.h"

#include <cstdlib>

#include "recognizer/capture.h"
#include "tracker/form1.h"

namespace recognizer {

using namespace vcl;

namespace {

// Only items 1..4 have a memo. Any other value, including 0 for no choice, gives nullptr, which
// each caller treats as no table selected.
TStrings* SelectedTable(const tracker::TForm1& form) {
    const int t = form.SelectedCasinoTable;
    return t >= 1 && t <= 4 ? &form.CasinoMemo[size_t(t)]->Lines() : nullptr;
}

}  // namespace

std::pair<int32_t, int32_t> CaptureOffsets(const tracker::TForm1& form) {
    const TStrings* table = SelectedTable(form);
    if (!table) return {0, 0};
    const int32_t x = StrToInt(table->Line(kOffsetXLine));
    const int32_t y = StrToInt(table->Line(kOffsetYLine));
    return {x, y};
}

void OffsetStep(tracker::TForm1& form, int dx, int dy) {
    TStrings* table = SelectedTable(form);
    if (!table) return;
    auto step = [table](int line, int d) {
        // Wraps at the ends of the range, so the line always reads back as an integer.
        const uint32_t v = static_cast<uint32_t>(StrToInt(table->Line(line))) + static_cast<uint32_t>(d);
        table->SetLine(line, IntToStr(static_cast<int32_t>(v)));
    };
    // Y is stepped before X; each call reads, adds to and rewrites only its own line.
    if (dy != 0) step(kOffsetYLine, dy);
    if (dx != 0) step(kOffsetXLine, dx);
}

void StoreSignature(tracker::TForm1& form, int n) {
    TStrings* table = SelectedTable(form);
    const String& signature = form.Edit[11]->Text();
    if (!table || signature.empty()) return;
    table->SetLine(n, signature);
}

int CasinoSlotOfItem(int item) {
    // Fallowin, Varnel, the fourth casino, Tresmond.
    static const int kSlot[5] = {0, 3, 1, 4, 2};
    // Example: item 2 gives slot 1, so sComboBox1Change opens TrackingAddress[0]. Item 0 or 5
    // gives 0, and the change is ignored.
    return item >= 1 && item <= 4 ? kSlot[item] : 0;
}

}  // namespace recognizer

namespace tracker {

using namespace vcl;

void TForm1::sComboBox1Change(TObject*) {
    const int item = sComboBox1->ItemIndex();
    const int slot = recognizer::CasinoSlotOfItem(item);
    // An item without a slot leaves both the page and SelectedCasinoTable unchanged.
    if (slot == 0) return;
    WebBrowser1->Navigate(Feed.TrackingAddress[size_t(slot - 1)]);
    SelectedCasinoTable = item;
}

void TForm1::Button13Click(TObject*) {
    if (SelectedCasinoTable != 0) {
        const TStrings& table = CasinoMemo[size_t(SelectedCasinoTable)]->Lines();
        // Loads the 37 signatures of numbers 0..36; a line that is not an integer raises from
        // StrToInt. With no table selected, the set loaded last is used.
        for (int n = 0; n <= 36; ++n) SignatureSet[size_t(n)] = StrToInt(table.Line(n));
    }
    const auto c = static_cast<int32_t>(recognizer::CaptureFileCrc(*this));
    // |a - b| of two 32-bit values always fits 32 unsigned bits.
    auto distance = [c](int32_t s) { return static_cast<uint32_t>(std::llabs(int64_t(s) - int64_t(c))); };
    // Number 0 starts as the candidate, and only a strictly smaller distance replaces it, so ties
    // keep the lower number. Example: c = 100 with 90 at number 3 and 110 at number 7 picks 3.
    int best = 0;
    for (int n = 1; n <= 36; ++n)
        if (distance(SignatureSet[size_t(n)]) < distance(SignatureSet[size_t(best)])) best = n;
    Lbl(16)->SetCaption(IntToStr(best));
}

}  // namespace tracker
