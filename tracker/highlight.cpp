// The highlight table: one routine per look, driven by the cell table.
#include <stdexcept>

#include "tracker/form1.h"
#include "tracker/tables.h"

namespace tracker {

using namespace vcl;

namespace {

void ShowLook(TForm1& f, const HighlightCell& c, bool lit) {
    String file = "pics/" + PictureNumber(c.picture) + (lit ? "d.jpg" : "u.jpg");
    // A single-zero table shows the maker's emblem where the double zero would be.
    if (!lit && c.cell == TForm1::cDoubleZero && f.RouletteType == 1) file = "pics/66brindle.jpg";
    f.Img(c.image)->Picture().LoadFromFile(file);
}

}  // namespace

void TForm1::LightCell(int cell) {
    const HighlightCell& c = HighlightCellOf(cell);
    // No strategy lights the second dozen or a column; asking for it is a slip in the caller.
    if (!c.canLight) throw std::logic_error("highlight cell " + std::to_string(cell) + " has no lit look");
    ShowLook(*this, c, true);
}

void TForm1::UnlightCell(int cell) { ShowLook(*this, HighlightCellOf(cell), false); }

void TForm1::UnlightAllCells() {
    for (const HighlightCell& c : HighlightCells()) ShowLook(*this, c, false);
}

}  // namespace tracker
