// The highlight table: lit and normal pictures of its 50 cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/form_fixture.h"
#include "tracker/form1.h"
#include "tracker/tables.h"

namespace {

using namespace testsupport;
using C = tracker::TForm1;

class HighlightTest : public FormTest {
protected:
    // Returns the file name that the named image's picture was last loaded from. Each test
    // compares this against the paths in its table.
    std::string File(const std::string& image) const {
        return form->Find<vcl::TImage>(image)->Picture().FileName();
    }
    // Lights only the cells whose table entry has canLight set. LightCell throws std::logic_error
    // for the other cells, as the second test checks.
    void LightEveryCellThatCan() {
        for (const auto& c : tracker::HighlightCells())
            if (c.canLight) form->LightCell(c.cell);
    }
};

// One row of expectations: the cell, the image that shows it, and its lit and normal picture
// paths.
struct CellCase {
    int cell;
    const char* image;
    const char* lit;     // nullptr: the cell has no lit look
    const char* normal;
};

// The rows cover 00, the numbers 0 to 3 and 34 to 36, and the outside cells. A cell's lit and
// normal names share a picture number and differ only in the d or u before the extension; for
// example, number 3 uses pics/10d.jpg and pics/10u.jpg.
const CellCase kCells[] = {
    {C::cDoubleZero, "Image58", "pics/09d.jpg", "pics/09u.jpg"},
    {0, "Image59", "pics/37d.jpg", "pics/37u.jpg"},
    {1, "Image71", "pics/38d.jpg", "pics/38u.jpg"},
    {34, "Image82", "pics/49d.jpg", "pics/49u.jpg"},
    {2, "Image83", "pics/24d.jpg", "pics/24u.jpg"},
    {35, "Image94", "pics/35d.jpg", "pics/35u.jpg"},
    {3, "Image95", "pics/10d.jpg", "pics/10u.jpg"},
    {36, "Image106", "pics/21d.jpg", "pics/21u.jpg"},
    {C::c1to18, "Image61", "pics/58d.jpg", "pics/58u.jpg"},
    {C::cEven, "Image62", "pics/59d.jpg", "pics/59u.jpg"},
    {C::cRed, "Image63", "pics/60d.jpg", "pics/60u.jpg"},
    {C::cBlack, "Image64", "pics/61d.jpg", "pics/61u.jpg"},
    {C::cOdd, "Image65", "pics/62d.jpg", "pics/62u.jpg"},
    {C::c19to36, "Image66", "pics/63d.jpg", "pics/63u.jpg"},
    {C::cDozen1, "Image68", "pics/52d.jpg", "pics/52u.jpg"},
    {C::cDozen2, "Image69", nullptr, "pics/53u.jpg"},
    {C::cDozen3, "Image70", "pics/54d.jpg", "pics/54u.jpg"},
    {C::cColumn1, "Image107", nullptr, "pics/50u.jpg"},
    {C::cColumn2, "Image108", nullptr, "pics/36u.jpg"},
    {C::cColumn3, "Image109", nullptr, "pics/22u.jpg"},
};

// Cells are checked in table order. Rows with a null lit path skip lighting and only check that
// unlighting loads the normal picture.
TEST_F(HighlightTest, EachCellLoadsItsOwnLitAndNormalPicture) {
    for (const auto& c : kCells) {
        SCOPED_TRACE(c.image);
        if (c.lit) {
            form->LightCell(c.cell);
            EXPECT_EQ(File(c.image), c.lit);
            form->LightCell(c.cell);  // lighting twice keeps the lit look
            EXPECT_EQ(File(c.image), c.lit);
        }
        // UnlightCell runs on every row, including cells never lit. So it must load the normal
        // picture whatever the image currently shows.
        form->UnlightCell(c.cell);
        EXPECT_EQ(File(c.image), c.normal);
    }
}

TEST_F(HighlightTest, CellsWithoutALitLookRefuseToLightAndStayAsTheyAre) {
    for (int cell : {int(C::cDozen2), int(C::cColumn1), int(C::cColumn2), int(C::cColumn3)}) {
        SCOPED_TRACE(cell);
        // The image is taken from the table's own entry for the cell, not from kCells.
        const auto& c = tracker::HighlightCellOf(cell);
        const auto before = form->Img(c.image)->Picture().StoredName();
        EXPECT_THROW(form->LightCell(cell), std::logic_error);
        // StoredName is unchanged, so the throw happened before any load. The empty FileName shows
        // no file was ever recorded for this image.
        EXPECT_EQ(form->Img(c.image)->Picture().StoredName(), before);
        EXPECT_EQ(form->Img(c.image)->Picture().FileName(), "");
    }
}

// Runs once per RouletteType. Type 0 expects 09u.jpg on the double zero and type 1 expects
// 66brindle.jpg. Every other cell must show the u picture built from its own picture number.
TEST_F(HighlightTest, UnlightAllShowsTheNormalLookAndTheDoubleZeroByRouletteType) {
    struct Case {
        uint8_t type;
        const char* doubleZero;
    };
    for (const Case t : {Case{0, "pics/09u.jpg"}, Case{1, "pics/66brindle.jpg"}}) {
        SCOPED_TRACE(t.doubleZero);
        form->RouletteType = t.type;
        // Lighting first makes every lightable cell differ from its normal look, so
        // UnlightAllCells has to reload each of them.
        LightEveryCellThatCan();
        form->UnlightAllCells();
        for (const auto& c : tracker::HighlightCells()) {
            const std::string file = form->Img(c.image)->Picture().FileName();
            if (c.cell == C::cDoubleZero)
                EXPECT_EQ(file, t.doubleZero);
            else
                EXPECT_EQ(file, "pics/" + tracker::PictureNumber(c.picture) + "u.jpg") << c.image;
        }
        // The lit double zero does not depend on the type.
        form->LightCell(C::cDoubleZero);
        EXPECT_EQ(File("Image58"), "pics/09d.jpg");
    }
}

TEST_F(HighlightTest, AMissingPictureStopsUnlightAllWhereItIs) {
    // Copies the pictures into the working directory so that one of them can be deleted for this
    // test.
    CopyPictures(cwd.Path());
    LightEveryCellThatCan();
    // Number 3 comes after 00, 0, 1 and 2.
    std::filesystem::remove(cwd.Path() / "pics" / "10u.jpg");
    // The walk reloads 00, 0, 1 and 2 and then fails on number 3. The earlier cells show u
    // pictures, while Image95 and the images checked after it still show their d pictures.
    EXPECT_THROW(form->UnlightAllCells(), vcl::EFOpenError);
    EXPECT_EQ(File("Image58"), "pics/09u.jpg");
    EXPECT_EQ(File("Image59"), "pics/37u.jpg");
    EXPECT_EQ(File("Image71"), "pics/38u.jpg");
    EXPECT_EQ(File("Image83"), "pics/24u.jpg");
    EXPECT_EQ(File("Image95"), "pics/10d.jpg");
    EXPECT_EQ(File("Image72"), "pics/39d.jpg");
    EXPECT_EQ(File("Image64"), "pics/61d.jpg");
}

}  // namespace
