// The number dialog: the 38 numbers of a double-zero table as pictures; a click hands the
// number back to the main window and closes the dialog.
#pragma once

#include <array>

#include "vcl/forms.h"

namespace tracker {
class TForm1;
}

namespace recognizer {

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
};

}  // namespace recognizer
