// The number dialog.
#include "art/stored.h"
#include "recognizer_fixture.h"

namespace {

using namespace rectest;

class NumberDialogTest : public RecognizerTest {};

// Column (n - 1) / 3 and row (n - 1) % 3 place each cell, with 1 in the bottom row. For n = 17,
// column 5 gives left 200, row 1 gives top 47, and the height is 43. The stored pictures are used
// only while the provider is set. The names are checked after it is cleared.
TEST_F(NumberDialogTest, CellsLieLikeTheTablesNumberArea) {
    vcl::SetResourceProvider(art::StoredPicture);
    EXPECT_EQ(dialog->Caption(), "What this digit is ?");
    EXPECT_EQ(dialog->ClientWidth(), 430);
    EXPECT_EQ(dialog->ClientHeight(), 136);
    EXPECT_FALSE(dialog->Visible());
    const int columns[12] = {35, 68, 101, 134, 167, 200, 232, 265, 298, 331, 364, 397};
    const int rowTop[3] = {90, 47, 4};  // 3c + 1, 3c + 2, 3c + 3
    int cells = 0;
    for (int n = 1; n <= 36; ++n) {
        SCOPED_TRACE(n);
        const vcl::TImage* cell = dialog->Cell(std::to_string(n));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->Left(), columns[(n - 1) / 3]);
        EXPECT_EQ(cell->Top(), rowTop[(n - 1) % 3]);
        EXPECT_EQ(cell->Height(), (n - 1) % 3 == 0 ? 46 : 43);
        EXPECT_EQ(cell->Picture().StoredName(), "stored/dialog/" + std::to_string(n) + (n >= 34 ? ".png" : ".jpg"));
        // The stored picture is drawn for the cell: unscaled, it fits it.
        auto picture = cell->Picture().Graphic();
        ASSERT_TRUE(picture);
        EXPECT_GE(picture->Width(), cell->Width() - 4);
        EXPECT_LE(picture->Width(), cell->Width());
        EXPECT_EQ(picture->Height(), cell->Height());
        ++cells;
    }
    const vcl::TImage* dz = dialog->Cell("00");
    const vcl::TImage* z = dialog->Cell("0");
    ASSERT_TRUE(dz && z);
    EXPECT_EQ(std::tuple(dz->Name, dz->Left(), dz->Top(), dz->Width(), dz->Height()), std::tuple(std::string("Image17"), -1, 4, 36, 67));
    EXPECT_EQ(std::tuple(z->Name, z->Left(), z->Top(), z->Width(), z->Height()), std::tuple(std::string("Image18"), -1, 71, 36, 65));
    EXPECT_EQ(dz->Picture().StoredName(), "stored/dialog/00.jpg");
    EXPECT_EQ(dialog->Cell("37"), nullptr);
    EXPECT_EQ(cells, 36);
    vcl::SetResourceProvider(nullptr);
    // The names the cells carry.
    EXPECT_EQ(dialog->Cell("1")->Name, "Image46");
    EXPECT_EQ(dialog->Cell("36")->Name, "Image33");
    EXPECT_EQ(dialog->FindComponent("Image57"), dialog->Cell("34"));
}

// The dialog opens at the main window's position plus 100 on each axis, negative positions
// included: (-40, -10) gives (60, 90).
TEST_F(NumberDialogTest, OpensAHundredPixelsRightOfAndBelowTheMainWindowsCorner) {
    struct Case {
        int left, top;
    };
    const Case cases[] = {{100, 50}, {0, 0}, {-40, -10}, {1000, 740}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
        form->SetLeft(c.left);
        form->SetTop(c.top);
        std::pair<int, int> seen;
        vcl::SetModalHook([&](vcl::TForm* f) {
            seen = {f->Left(), f->Top()};
            f->Close();
        });
        dialog->ShowModal();
        EXPECT_EQ(seen, std::make_pair(c.left + 100, c.top + 100));
    }
}

// A click on a cell puts the cell's number in DialogAnswer and closes the dialog while ShowModal
// is still running.
TEST_F(NumberDialogTest, ACellAnswersItsNumberAndClosesTheDialog) {
    for (const char* number : {"00", "0", "1", "17", "36"}) {
        SCOPED_TRACE(number);
        form->DialogAnswer = "MONEY";
        bool stillOpen = true;
        vcl::SetModalHook([&](vcl::TForm*) {
            vcl::UserClick(dialog->Cell(number));
            stillOpen = dialog->Visible();
        });
        dialog->ShowModal();
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(form->DialogAnswer, number);
    }
}

// Closing without a choice replaces DialogAnswer with "CLOSED".
TEST_F(NumberDialogTest, ClosingWithoutAChoiceAnswersClosed) {
    form->DialogAnswer = "MONEY";
    vcl::SetModalHook([](vcl::TForm* f) { f->Close(); });
    dialog->ShowModal();
    EXPECT_EQ(form->DialogAnswer, "CLOSED");
    EXPECT_FALSE(dialog->Visible());
}

}  // namespace
