// The input table: the cells the player presses to enter a spin, and the undo, redo and
// reset picture buttons beside it.
#include <array>
#include <vector>

#include "tracker/form1.h"
#include "tracker/tables.h"

namespace tracker {

using namespace vcl;

namespace {

// Input-table paths use backslashes, built from a cell's picture number plus a suffix: u.jpg for
// normal, d.jpg for pressed.
String CellPath(int picture, const char* suffix) { return "pics\\" + PictureNumber(picture) + suffix; }

const String kDoubleZeroAmerican = "pics\\66u.jpg";
const String kDoubleZeroEuropean = "pics\\66brindle.jpg";
const String kDoubleZeroPressed = "pics\\66d.jpg";

// Index into InputCells() of the cell of number n (0..36).
const std::array<size_t, 37>& CellOfNumber() {
    // Built once on first use. Cells with a negative number are skipped, so any number no cell
    // carries maps to index 0.
    static const std::array<size_t, 37> idx = [] {
        std::array<size_t, 37> a{};
        const auto& cells = InputCells();
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].number >= 0) a[size_t(cells[i].number)] = i;
        return a;
    }();
    return idx;
}

// Normal and pressed path of InputCells()[i].
const String& Path(size_t i, bool pressed) {
    // Both paths of each cell are built once, at the cell's index in InputCells(); at rejects any
    // index beyond it.
    static const std::vector<std::array<String, 2>> paths = [] {
        std::vector<std::array<String, 2>> v;
        for (const auto& c : InputCells()) v.push_back({CellPath(c.picture, "u.jpg"), CellPath(c.picture, "d.jpg")});
        return v;
    }();
    return paths.at(i)[pressed ? 1 : 0];
}

}  // namespace

void TForm1::ResetInputTable() {
    const auto& cells = InputCells();
    // The first cell's picture depends on RouletteType: 1 loads the single-zero emblem, and any
    // other value loads the double-zero picture.
    Img(cells[0].image)->Picture().LoadFromFile(RouletteType == 1 ? kDoubleZeroEuropean : kDoubleZeroAmerican);
    for (size_t i = 1; i < cells.size(); ++i) Img(cells[i].image)->Picture().LoadFromFile(Path(i, false));
}

void TForm1::InputCellMouseDown(int n) {
    // n must lie in 0 to 36 or at throws. The whole table is reset before the pressed cell is
    // drawn, so only one cell shows pressed. Zero clicks SpeedButton 37, whose caption is 0.
    const size_t i = CellOfNumber().at(size_t(n));
    ResetInputTable();
    Img(InputCells()[i].image)->Picture().LoadFromFile(Path(i, true));
    SpeedButton[n == 0 ? 37 : size_t(n)]->Click();
}

void TForm1::Image17MouseDown(TObject*, TMouseButton, TShiftState, int, int) { Button9->Click(); }

// On a single-zero table this does nothing. Otherwise it presses Image17 and clicks SpeedButton
// 38, captioned 00.
void TForm1::Button9Click(TObject*) {
    if (RouletteType == 1) return;  // a single-zero table has no double zero
    ResetInputTable();
    Img(17)->Picture().LoadFromFile(kDoubleZeroPressed);
    SpeedButton[38]->Click();
}

void TForm1::Image14MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Img(14)->Picture().LoadFromFile("pics\\95d.jpg");
}

void TForm1::Image14MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Img(14)->Picture().LoadFromFile("pics\\95u.jpg");
    // Undo runs on release, after the normal picture is restored, by clicking Button4.
    Button4->Click();
}

void TForm1::Image13MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Img(13)->Picture().LoadFromFile("pics\\96d.jpg");
}

void TForm1::Image13MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Img(13)->Picture().LoadFromFile("pics\\96u.jpg");
    Button3->Click();
}

void TForm1::Image12MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Img(12)->Picture().LoadFromFile("pics\\97d.jpg");
}

}  // namespace tracker
