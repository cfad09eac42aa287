// The input table: cell pictures, the numbers pressed cells enter, the double-zero cell on
// both table types, and the undo and redo picture buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/form_fixture.h"
#include "tracker/form1.h"
#include "tracker/tables.h"

namespace {

using namespace testsupport;
using vcl::String;
using vcl::TMouseButton;

// The cells' images: 00, 0 and the 36 number cells.
std::vector<int> CellImages() {
    // Images 17 and 18 come first, then 20 through 57 without 21 and 26. That gives 2 + 36 = 38
    // images, matching the 38 values checked later.
    std::vector<int> v{17, 18};
    for (int i = 20; i <= 57; ++i)
        if (i != 21 && i != 26) v.push_back(i);
    return v;
}

class InputTableTest : public FormTest {
protected:
    void SetUp() override {
        // Base setup runs first so that the form and its buttons exist before their handlers are
        // cleared.
        FormTest::SetUp();
        // The strategies are not under test here; they run as no-ops.
        for (vcl::TButton* b : {form->Button1, form->Button5, form->Button6, form->Button7, form->Button8})
            b->OnClick = nullptr;
    }

    String Picture(int image) const { return form->Img(image)->Picture().FileName(); }
    // Returns the last line of Memo3, or an empty string when nothing has been entered. This keeps
    // Count() - 1 from being used on an empty list.
    String LastSpin() const {
        const auto& l = form->Memo3->Lines();
        return l.Count() ? l[l.Count() - 1] : "";
    }
    // Images of the input cells that show anything but their normal picture.
    std::vector<int> NotNormal() const {
        std::vector<int> v;
        for (int image : CellImages()) {
            const String p = Picture(image);
            // A picture counts as normal only if it is a backslash path under pics ending in
            // u.jpg, or the brindle double zero. An empty name, a pressed d.jpg, or a
            // forward-slash path all count as not normal.
            const bool normal = p.starts_with("pics\\") && (p.ends_with("u.jpg") || p == "pics\\66brindle.jpg");
            if (!normal) v.push_back(image);
        }
        return v;
    }
};

TEST_F(InputTableTest, CellShowsPressedAndEntersItsNumber) {
    struct Case {
        int image;
        String spin;
        String pressed;
    };
    // Each row is an image, the text it enters and its pressed picture. For example, image 20
    // enters 3 and shows 67d.jpg.
    const std::vector<Case> cases{
        {20, "3", "pics\\67d.jpg"},   {27, "18", "pics\\72d.jpg"},  {33, "36", "pics\\78d.jpg"},
        {34, "2", "pics\\81d.jpg"},   {40, "20", "pics\\87d.jpg"},  {45, "35", "pics\\92d.jpg"},
        {46, "1", "pics\\100d.jpg"},  {47, "4", "pics\\101d.jpg"},  {52, "19", "pics\\106d.jpg"},
        {57, "34", "pics\\111d.jpg"}, {17, "00", "pics\\66d.jpg"},  {18, "0", "pics\\93d.jpg"},
    };
    // Counted before any press so the final check shows that no press opened an error dialog.
    const size_t errorsBefore = dialogs.Errors().size();
    int entered = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spin);
        vcl::UserMouseDown(form->Img(c.image));
        ++entered;
        EXPECT_EQ(Picture(c.image), c.pressed);
        // Only the cell just pressed may look pressed, so each press must restore the previously
        // pressed cell.
        EXPECT_EQ(NotNormal(), std::vector<int>{c.image});
        EXPECT_EQ(LastSpin(), c.spin);
        // One memo line per press, so no press enters its number twice.
        EXPECT_EQ(form->Memo3->Lines().Count(), entered);
    }
    EXPECT_EQ(dialogs.Errors().size(), errorsBefore);
    // Reloaded normal pictures use the backslash paths of their numbers.
    EXPECT_EQ(Picture(20), "pics\\67u.jpg");
    EXPECT_EQ(Picture(46), "pics\\100u.jpg");
    EXPECT_EQ(Picture(17), "pics\\66u.jpg");
}

TEST_F(InputTableTest, EveryCellPressedInTurnEntersEveryValue) {
    std::vector<std::string> expected;
    for (const auto& c : tracker::InputCells()) {
        vcl::UserMouseDown(form->Img(c.image));
        // A negative table number is expected as 00; every other number is expected as its decimal
        // text.
        expected.push_back(c.number < 0 ? "00" : std::to_string(c.number));
        ASSERT_EQ(NotNormal(), std::vector<int>{c.image});
    }
    EXPECT_EQ(Lines(form->Memo3->Lines()), expected);
    std::sort(expected.begin(), expected.end());
    // After sorting, std::unique returning end() means no two values are equal. Together with the
    // size check, this means the 38 cells enter 38 distinct values.
    EXPECT_EQ(std::unique(expected.begin(), expected.end()), expected.end()) << "two cells enter the same value";
    EXPECT_EQ(expected.size(), 38u);
}

// Three calls give four lines of 27, so the simulated double click enters the number twice. Right
// and middle presses each enter once.
TEST_F(InputTableTest, EveryPressOfAnyButtonCounts) {
    vcl::UserMouseDown(form->Img(30), TMouseButton::mbRight);
    vcl::UserMouseDown(form->Img(30), TMouseButton::mbMiddle);
    vcl::UserDblClick(form->Img(30));
    EXPECT_EQ(Lines(form->Memo3->Lines()), (std::vector<std::string>(4, "27")));
    EXPECT_EQ(Picture(30), "pics\\75d.jpg");
}

// On type 0, pressing 00 enters it and shows it pressed, and the next press elsewhere restores it.
// After switching to type 1, neither pressing image 17 nor clicking Button9 adds a line, unpresses
// cell 40 or changes image 17.
TEST_F(InputTableTest, DoubleZeroActsOnlyOnAnAmericanTable) {
    vcl::UserMouseDown(form->Img(17));
    EXPECT_EQ(LastSpin(), "00");
    EXPECT_EQ(Picture(17), "pics\\66d.jpg");
    vcl::UserMouseDown(form->Img(40));
    EXPECT_EQ(Picture(17), "pics\\66u.jpg");

    form->RouletteType = 1;
    const String before17 = Picture(17);
    for (int press = 0; press < 2; ++press) {
        if (press == 0)
            vcl::UserMouseDown(form->Img(17));
        else
            form->Button9->Click();
        EXPECT_EQ(Lines(form->Memo3->Lines()), (std::vector<std::string>{"00", "20"}));
        EXPECT_EQ(Picture(40), "pics\\87d.jpg");  // stays pressed
        EXPECT_EQ(Picture(17), before17);
    }

    // On type 1 the next number press restores the other cells, which loads the brindle picture
    // for image 17.
    vcl::UserMouseDown(form->Img(46));
    EXPECT_EQ(Picture(17), "pics\\66brindle.jpg");
    EXPECT_EQ(NotNormal(), std::vector<int>{46});
}

// Image 52 is pressed first so that reset has a pressed cell to restore. Reset runs for type 1 and
// then type 0, and image 17 must follow the current type each time.
TEST_F(InputTableTest, ResetShowsEveryNormalPictureOfTheTableType) {
    vcl::UserMouseDown(form->Img(52));
    for (uint8_t type : {uint8_t(1), uint8_t(0)}) {
        form->RouletteType = type;
        form->ResetInputTable();
        EXPECT_TRUE(NotNormal().empty());
        EXPECT_EQ(Picture(17), type == 1 ? "pics\\66brindle.jpg" : "pics\\66u.jpg");
        EXPECT_EQ(Picture(52), "pics\\106u.jpg");
    }
    // Reset changes only pictures; the one entered line is kept.
    EXPECT_EQ(form->Memo3->Lines().Count(), 1);
}

// A picture that cannot be read stops the press before the number is entered; the cells
// reloaded so far keep their new picture.
TEST_F(InputTableTest, UnreadablePictureEntersNothing) {
    struct Case {
        String file;
        bool garbage;  // else missing
        int pressImage;
        String errorStart;
        std::vector<int> reloaded, untouched;
    };
    // For example, deleting 81u.jpg (the normal picture of image 34) and pressing 46 reloads 17,
    // 18, 20 and 33, then fails on 34. Images 34, 45, 46 and 57 keep an empty file name.
    const std::vector<Case> cases{
        {"81u.jpg", false, 46, "Cannot open file", {17, 18, 20, 33}, {34, 45, 46, 57}},
        {"100d.jpg", false, 46, "Cannot open file", {17, 18, 20, 34, 46, 57}, {}},
        {"93u.jpg", true, 20, "", {17}, {18, 20, 34}},
        {"66d.jpg", false, 17, "Cannot open file", {17, 18, 20, 57}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Create rebuilds the form for each case, so the strategy handlers must be cleared again.
        Create();
        for (vcl::TButton* b : {form->Button1, form->Button5, form->Button6, form->Button7, form->Button8})
            b->OnClick = nullptr;
        fs::remove_all(cwd.Path() / "pics");
        // A fresh copy of the pictures for each case removes the previous case's broken file.
        fs::copy(fs::path(BRINDLEMOOR_BINARY_DIR) / "art" / "pics", cwd.Path() / "pics");
        const fs::path broken = cwd.Path() / "pics" / c.file;
        if (c.garbage)
            WriteFile(broken, "this is no picture");
        else
            fs::remove(broken);
        // Cleared after the files change, before the press loads any pictures.
        vcl::ClearPictureCache();
        const size_t errorsBefore = dialogs.Errors().size();

        vcl::UserMouseDown(form->Img(c.pressImage));

        // Each failed press opens exactly one error dialog. A missing file's message must name the
        // file, while a garbage file only has to raise some error.
        ASSERT_EQ(dialogs.Errors().size(), errorsBefore + 1);
        EXPECT_TRUE(dialogs.Errors().back().starts_with(c.errorStart)) << dialogs.Errors().back();
        if (!c.garbage) {
            EXPECT_NE(dialogs.Errors().back().find(c.file), std::string::npos);
        }
        // A failed load writes neither a spin to Memo3 nor a line to the main rich edit.
        EXPECT_EQ(form->Memo3->Lines().Count(), 0);
        EXPECT_EQ(form->richeditMain->Lines().Count(), 0);
        for (int image : c.reloaded) EXPECT_TRUE(Picture(image).ends_with("u.jpg")) << "Image" << image;
        for (int image : c.untouched) EXPECT_EQ(Picture(image), "") << "Image" << image;
    }
}

// Undo and redo act on release, after their picture is normal again, wherever the pointer is.
TEST_F(InputTableTest, FramePictureButtonsActOnRelease) {
    struct Case {
        int image;
        vcl::TButton* command;
        String pressed, normal;
    };
    // Image 14 runs Button4 and image 13 runs Button3.
    const std::vector<Case> cases{
        {14, form->Button4, "pics\\95d.jpg", "pics\\95u.jpg"},
        {13, form->Button3, "pics\\96d.jpg", "pics\\96u.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        std::vector<String> runs;
        // The handler records the image's picture at the moment the command runs. This shows the
        // normal picture is loaded before the command.
        c.command->OnClick = [&](vcl::TObject*) { runs.push_back(Picture(c.image)); };

        vcl::UserMouseDown(form->Img(c.image), TMouseButton::mbLeft, 5, 5);
        EXPECT_EQ(Picture(c.image), c.pressed);
        // A press alone only loads the pressed picture; it does not run the command.
        EXPECT_TRUE(runs.empty());

        // Releasing at (-40, 200), outside the image, still runs the command exactly once.
        vcl::UserMouseUp(form->Img(c.image), TMouseButton::mbLeft, -40, 200);
        EXPECT_EQ(runs, std::vector<String>{c.normal});
        EXPECT_EQ(Picture(c.image), c.normal);
    }

    // Image 12 shows its pressed picture on a right-button press as well.
    vcl::UserMouseDown(form->Img(12), TMouseButton::mbRight);
    EXPECT_EQ(Picture(12), "pics\\97d.jpg");
}

}  // namespace
