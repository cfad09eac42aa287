/*
 * Builds, on first use, the three picture tables of the main window and a lookup of highlight
 * cells by code. The input cells enter a spin. The highlight cells are the ones the strategies
 * light. The statistics cells report counts. Each table is a function-local static filled by a
 * lambda, so the returned reference is the same for the whole run. HighlightCellOf depends on
 * HighlightCells and on TForm1's cell codes. The statistics table reads the count labels and
 * outside counters that spin entries raise.
 */
#include "tracker/tables.h"

#include <stdexcept>

#include "tracker/form1.h"

namespace tracker {

std::string PictureNumber(int nn) {
    std::string s = std::to_string(nn);
    // Pads a single digit with a zero: 9 gives "09", while 37 stays "37" and 110 stays "110".
    return s.size() < 2 ? "0" + s : s;
}

const std::vector<InputCell>& InputCells() {
    static const std::vector<InputCell> cells = [] {
        std::vector<InputCell> v;
        // The fields are image, number, picture, left, top, width and height; the double zero
        // (number -1) and the zero share the first column, one above the other.
        v.push_back({17, -1, 66, 31, 372, 36, 67});
        v.push_back({18, 0, 93, 31, 439, 36, 65});
        static constexpr int lefts[12] = {67, 100, 133, 166, 199, 232, 264, 297, 330, 363, 396, 429};
        static constexpr int topRow[12] = {20, 22, 23, 24, 25, 27, 28, 29, 30, 31, 32, 33};
        for (int k = 0; k < 12; ++k) {
            const int w = k == 5 ? 32 : 33;
            // The top row holds 3, 6 .. 36: column k gets number 3k + 3 and picture 67 + k, so k =
            // 11 gives 36 with image 33 and picture 78.
            v.push_back({topRow[k], 3 * k + 3, 67 + k, lefts[k], 372, w, 43});
        }
        for (int k = 0; k < 12; ++k) {
            const int w = k == 5 ? 32 : (k == 6 ? 34 : 33);
            // The middle row holds 3k + 2 with image 34 + k, so k = 0 gives 2 at image 34 with
            // picture 81 and left 67.
            v.push_back({34 + k, 3 * k + 2, 81 + k, lefts[k], 415, w, 43});
        }
        for (int k = 0; k < 12; ++k) {
            const int w = k == 5 ? 32 : (k == 6 ? 34 : (k == 1 ? 37 : 33));
            // The bottom row holds 3k + 1 with image 46 + k and picture 100 + k, 46 pixels high at
            // top 458.
            v.push_back({46 + k, 3 * k + 1, 100 + k, lefts[k], 458, w, 46});
        }
        return v;
    }();
    return cells;
}

const std::vector<HighlightCell>& HighlightCells() {
    using C = TForm1;
    static const std::vector<HighlightCell> cells = [] {
        std::vector<HighlightCell> v;
        v.push_back({58, C::cDoubleZero, 9, 31, 124, 36, 67, true});
        v.push_back({59, 0, 37, 31, 191, 36, 66, true});
        for (int n = 1; n <= 36; ++n) {
            // For n = 14 this gives column 4 in the middle row, so image 87, picture 28, left 199
            // and top 168.
            const int i = (n - 1) / 3;  // column index 0..11
            const int row = (n - 1) % 3;  // 0: bottom row (1, 4 ..), 1: middle, 2: top
            const int image = (row == 0 ? 71 : row == 1 ? 83 : 95) + i;
            const int picture = (row == 0 ? 38 : row == 1 ? 24 : 10) + i;
            const int top = row == 0 ? 212 : row == 1 ? 168 : 124;
            v.push_back({image, n, picture, 67 + 33 * i, top, 33, 44, true});
        }
        v.push_back({61, C::c1to18, 58, 64, 289, 69, 33, true});
        v.push_back({62, C::cEven, 59, 133, 289, 66, 33, true});
        v.push_back({63, C::cRed, 60, 199, 289, 66, 33, true});
        v.push_back({64, C::cBlack, 61, 265, 289, 66, 33, true});
        v.push_back({65, C::cOdd, 62, 331, 289, 66, 33, true});
        v.push_back({66, C::c19to36, 63, 397, 289, 66, 33, true});
        v.push_back({68, C::cDozen1, 52, 64, 256, 135, 33, true});
        // The middle dozen and the three columns are the only cells built with canLight false.
        v.push_back({69, C::cDozen2, 53, 199, 256, 132, 33, false});
        v.push_back({70, C::cDozen3, 54, 331, 256, 132, 33, true});
        v.push_back({107, C::cColumn1, 50, 463, 212, 33, 44, false});
        v.push_back({108, C::cColumn2, 36, 463, 168, 33, 44, false});
        v.push_back({109, C::cColumn3, 22, 463, 124, 33, 44, false});
        return v;
    }();
    return cells;
}

const HighlightCell& HighlightCellOf(int cell) {
    static const std::vector<int> byCell = [] {
        // Every slot starts at -1. Each cell's code must be below cCellCount, and a code used
        // twice keeps its later cell.
        std::vector<int> idx(TForm1::cCellCount, -1);
        const auto& cells = HighlightCells();
        for (size_t i = 0; i < cells.size(); ++i) idx[static_cast<size_t>(cells[i].cell)] = static_cast<int>(i);
        return idx;
    }();
    // Codes outside 0 to cCellCount - 1 throw std::out_of_range.
    if (cell < 0 || cell >= TForm1::cCellCount) throw std::out_of_range("highlight cell");
    return HighlightCells()[static_cast<size_t>(byCell[static_cast<size_t>(cell)])];
}

const std::vector<StatsCell>& StatsCells() {
    static const std::vector<StatsCell> cells = [] {
        static const char* numberNames[37] = {
            "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12",
            "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25",
            "26", "27", "28", "29", "30", "31", "32", "33", "34", "35", "36"};
        std::vector<StatsCell> v;
        // The last two fields are the count source and index. 00 and 0 read count labels 218 and
        // 217, and number n reads label 218 + n, matching the labels each spin entry raises.
        v.push_back({132, "00", 9, 295, 100, 36, 67, CountSource::Label, 218});
        v.push_back({133, "0", 37, 295, 167, 36, 66, CountSource::Label, 217});
        for (int i = 0; i < 12; ++i) {
            // The bottom row holds 1, 4 .. 34; i = 2 gives 7 at image 147 with picture 40, left
            // 397 and label 225.
            const int n = 1 + 3 * i;
            v.push_back({145 + i, numberNames[n], 38 + i, 331 + 33 * i, 188, 33, 44,
                         CountSource::Label, 218 + n});
        }
        for (int i = 0; i < 12; ++i) {
            const int n = 2 + 3 * i;
            v.push_back({157 + i, numberNames[n], 24 + i, 331 + 33 * i, 144, 33, 44,
                         CountSource::Label, 218 + n});
        }
        for (int i = 0; i < 12; ++i) {
            const int n = 3 + 3 * i;
            v.push_back({169 + i, numberNames[n], 10 + i, 331 + 33 * i, 100, 33, 44,
                         CountSource::Label, 218 + n});
        }
        // Outside counter indices follow the entry table: 0 is 1-18, 1 is 19-36, 2 odd, 3 even,
        // 4-6 the dozens, and 7-9 the columns starting with the one that holds 1.
        v.push_back({135, "1-18", 58, 328, 265, 69, 33, CountSource::Counter, 0});
        v.push_back({136, "EVEN", 59, 397, 265, 66, 33, CountSource::Counter, 3});
        // RED and BLACK read labels 212 and 213, which Button12Click copies from the red and black
        // totals after each entry.
        v.push_back({137, "RED", 60, 463, 265, 66, 33, CountSource::Label, 212});
        v.push_back({138, "BLACK", 61, 529, 265, 66, 33, CountSource::Label, 213});
        v.push_back({139, "ODD", 62, 595, 265, 66, 33, CountSource::Counter, 2});
        v.push_back({140, "19-36", 63, 661, 265, 66, 33, CountSource::Counter, 1});
        v.push_back({142, "1ST12", 52, 328, 232, 135, 33, CountSource::Counter, 4});
        v.push_back({143, "2ND12", 53, 463, 232, 132, 33, CountSource::Counter, 5});
        v.push_back({144, "3RD12", 54, 595, 232, 132, 33, CountSource::Counter, 6});
        v.push_back({181, "LOW 2TO1", 50, 727, 188, 33, 44, CountSource::Counter, 7});
        v.push_back({182, "Middle 2TO1", 36, 727, 144, 33, 44, CountSource::Counter, 8});
        v.push_back({183, "HIGH 2TO1", 22, 727, 100, 33, 44, CountSource::Counter, 9});
        return v;
    }();
    return cells;
}

}  // namespace tracker
