// The number dialog: the 38 numbers of a double-zero table as pictures; a click hands the
// number back to the main window and closes the dialog.
#pragma once

#include <array>

#include "vcl/forms.h"

namespace tracker {
class TForm1;
}

namespace recognizer {

// One cell of the dialog: its picture control, number and place (client pixels).
struct DialogCell {
    const char* name;    // "Image17" ...
    const char* number;  // "00", "0" .. "36"
    int left, top, width, height;
};
// The 38 cells, "00" and "0" first, then 1..36.
const std::array<DialogCell, 38>& DialogCells();

class TForm2 : public vcl::TForm {
public:
    TForm2(vcl::TComponent* owner, tracker::TForm1* mainWindow);

    void FormShow(vcl::TObject* sender);
    void FormCloseQuery(vcl::TObject* sender, bool& canClose);
    // Image17Click .. Image57Click: the number of the clicked cell ("00", "0" .. "36").
    void CellClick(const vcl::String& number);
    // The cell of a number ("00", "0" .. "36"), or nullptr.
    vcl::TImage* Cell(const vcl::String& number) const;

private:
    tracker::TForm1* main_;
    std::array<vcl::TImage*, 38> cells_{};  // in the order of DialogCells()
};

}  // namespace recognizer
