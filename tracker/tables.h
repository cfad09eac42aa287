// The picture tables of the main window: where each cell lies, what it stands for and which
// pictures it shows. The window's design and the handlers read the same tables.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tracker {

// Input table: the cells the player presses to enter a spin.
struct InputCell {
    int image;    // ImageN
    int number;   // 0..36, or -1 for "00"
    int picture;  // NN of "pics\NNu.jpg" / "pics\NNd.jpg"
    int left, top, width, height;
};
const std::vector<InputCell>& InputCells();  // 38 cells: 00, 0, then the three rows

// Highlight table: cell codes are the numbers 0..36 and TForm1::Cell values (37 = 00, ...).
struct HighlightCell {
    int image;
    int cell;
    int picture;
    int left, top, width, height;
    bool canLight;
};
// The 50 cells in the order UnlightAllCells resets them: 00, 0, 1..36, 1-18, EVEN, RED,
// BLACK, ODD, 19-36, the three dozens, the three columns.
const std::vector<HighlightCell>& HighlightCells();
const HighlightCell& HighlightCellOf(int cell);

// Statistics table.
enum class CountSource { Label, Counter };
struct StatsCell {
    int image;
    const char* name;  // the element's name in the count message
    int picture;
    int left, top, width, height;
    CountSource source;
    int index;  // label number, or outside counter index
};
// The 50 cells: 00, 0, the numbers by rows (1, 4 .. 34; 2 .. 35; 3 .. 36), 1-18, EVEN, RED,
// BLACK, ODD, 19-36, 1ST12, 2ND12, 3RD12, LOW 2TO1, Middle 2TO1, HIGH 2TO1.
const std::vector<StatsCell>& StatsCells();

// "pics\\NNu.jpg" style names (two digits at least).
std::string PictureNumber(int nn);

}  // namespace tracker
