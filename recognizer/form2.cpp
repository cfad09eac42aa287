// The number dialog.
#include "recognizer/form2.h"

#include "tracker/form1.h"

namespace recognizer {

using namespace vcl;

namespace {

// Each row holds a name, a number, and left, top, width and height in client pixels. Columns start
// at left 35 and step about 33. Tops 90, 47 and 4 put 1, 4 .. 34 in the bottom row and 3, 6 .. 36
// in the top row. "00" and "0" stand one above the other at left -1.
constexpr std::array<DialogCell, 38> kCells{{
    {"Image17", "00", -1, 4, 36, 67},
    {"Image18", "0", -1, 71, 36, 65},
    {"Image46", "1", 35, 90, 33, 46},
    {"Image34", "2", 35, 47, 33, 43},
    {"Image20", "3", 35, 4, 33, 43},
    {"Image47", "4", 68, 90, 37, 46},
    {"Image35", "5", 68, 47, 33, 43},
    {"Image22", "6", 68, 4, 33, 43},
    {"Image48", "7", 101, 90, 33, 46},
    {"Image36", "8", 101, 47, 33, 43},
    {"Image23", "9", 101, 4, 33, 43},
    {"Image49", "10", 134, 90, 33, 46},
    {"Image37", "11", 134, 47, 33, 43},
    {"Image24", "12", 134, 4, 33, 43},
    {"Image50", "13", 167, 90, 33, 46},
    {"Image38", "14", 167, 47, 33, 43},
    {"Image25", "15", 167, 4, 33, 43},
    {"Image51", "16", 200, 90, 32, 46},
    {"Image39", "17", 200, 47, 32, 43},
    {"Image27", "18", 200, 4, 32, 43},
    {"Image52", "19", 232, 90, 34, 46},
    {"Image40", "20", 232, 47, 34, 43},
    {"Image28", "21", 232, 4, 33, 43},
    {"Image53", "22", 265, 90, 33, 46},
    {"Image41", "23", 265, 47, 33, 43},
    {"Image29", "24", 265, 4, 33, 43},
    {"Image54", "25", 298, 90, 33, 46},
    {"Image42", "26", 298, 47, 33, 43},
    {"Image30", "27", 298, 4, 33, 43},
    {"Image55", "28", 331, 90, 33, 46},
    {"Image43", "29", 331, 47, 33, 43},
    {"Image31", "30", 331, 4, 33, 43},
    {"Image56", "31", 364, 90, 33, 46},
    {"Image44", "32", 364, 47, 33, 43},
    {"Image32", "33", 364, 4, 33, 43},
    {"Image57", "34", 397, 90, 33, 46},
    {"Image45", "35", 397, 47, 33, 43},
    {"Image33", "36", 397, 4, 33, 43},
}};

}  // namespace

const std::array<DialogCell, 38>& DialogCells() { return kCells; }

// Creates one TImage per cell in DialogCells() order, so cells_[i] always matches row i, which
// Cell() relies on. Each click lambda keeps its own copy of the number string.
TForm2::TForm2(TComponent* owner, tracker::TForm1* mainWindow) : TForm(owner), main_(mainWindow) {
    Name = "Form2";
    SetCaption("What this digit is ?");
    BorderStyle = TBorderStyle::bsSingle;
    Color = clBtnFace;
    Font.Name = "MS Sans Serif";
    Font.Height = -11;
    SetClientSize(430, 136);
    const auto& table = DialogCells();
    for (size_t i = 0; i < table.size(); ++i) {
        const DialogCell& d = table[i];
        auto* im = new TImage(this);
        im->Name = d.name;
        im->SetBounds(d.left, d.top, d.width, d.height);
        // 34, 35 and 36 (the column at 397) are PNG pictures, the others JPEG.
        const bool png = d.left == 397;
        // Example: cell "4" loads "stored/dialog/4.jpg"; cell "35" loads "stored/dialog/35.png".
        im->Picture().SetStored(String("stored/dialog/") + d.number + (png ? ".png" : ".jpg"));
        const String number = d.number;
        im->OnClick = [this, number](TObject*) { CellClick(number); };
        cells_[i] = im;
    }
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

void TForm2::FormShow(TObject*) {
    // On every showing, places the dialog 100 pixels right of and below the main window's top-left
    // corner.
    SetTop(main_->Top() + 100);
    SetLeft(main_->Left() + 100);
}

void TForm2::FormCloseQuery(TObject*, bool& canClose) {
    // A close without a cell click still finds "MONEY" and turns it into "CLOSED". A number chosen
    // before is kept, and closing is never refused.
    if (main_->DialogAnswer == "MONEY") main_->DialogAnswer = "CLOSED";
    canClose = true;
}

void TForm2::CellClick(const String& number) {
    // Written before Close(), so FormCloseQuery finds a number instead of "MONEY" and keeps it.
    main_->DialogAnswer = number;
    Close();
}

// Linear search; index i in DialogCells() is also the index in cells_. Example: "0" is row 1 and
// returns cells_[1].
TImage* TForm2::Cell(const String& number) const {
    const auto& table = DialogCells();
    for (size_t i = 0; i < table.size(); ++i)
        if (number == table[i].number) return cells_[i];
    return nullptr;
}

}  // namespace recognizer
