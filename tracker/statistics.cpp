// The statistics table: pressing a cell tells how often its element has come up.
#include <algorithm>

#include "tracker/form1.h"
#include "tracker/tables.h"

namespace tracker {

using namespace vcl;

void TForm1::ResetStatsCells() {
    // The cells go back in the order of their picture controls; the double-zero cell only on
    // an American table (a European one shows the emblem the roulette type switch put there).
    static const std::vector<StatsCell> byImage = [] {
        std::vector<StatsCell> v = StatsCells();
        std::sort(v.begin(), v.end(), [](const StatsCell& a, const StatsCell& b) { return a.image < b.image; });
        return v;
    }();
    if (RouletteType == 0) Img(132)->Picture().LoadFromFile("pics/09u.jpg");
    for (const auto& c : byImage)
        if (c.image != 132) Img(c.image)->Picture().LoadFromFile("pics/" + PictureNumber(c.picture) + "u.jpg");
}

void TForm1::StatsCellMouseDown(int cell) {
    const StatsCell& c = StatsCells().at(size_t(cell));
    if (c.image == 132 && RouletteType == 1) return;
    ResetStatsCells();
    Img(c.image)->Picture().LoadFromFile("pics/" + PictureNumber(c.picture) + "d.jpg");
    const int32_t count =
        c.source == CountSource::Label ? StrToInt(Lbl(c.index)->Caption()) : OutsideCounters[size_t(c.index)];
    Lbl(265)->SetCaption(FormatDropCount(c.name, count));
}

}  // namespace tracker
