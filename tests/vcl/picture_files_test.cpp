// Picture files checked inside dispatched events: a change between events is always seen.
#include <gtest/gtest.h>

#include "support/world.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"

namespace {

using namespace testsupport;

// The fixture gives each test a working folder where "pics" is a link to folder "a", and it
// records every error box's text in errors.
class PictureFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears pictures cached by earlier tests, so each test starts with a fresh first load.
        vcl::ClearPictureCache();
        fs::create_directory(cwd.Path() / "a");
        fs::create_directory(cwd.Path() / "b");
        // The two pictures differ in width, so a returned width of 36 or 69 shows which file was
        // read.
        fs::copy_file(PicturesDir() / "09u.jpg", cwd.Path() / "a" / "cell.jpg");   // 36 x 67
        fs::copy_file(PicturesDir() / "58u.jpg", cwd.Path() / "b" / "cell.jpg");   // 69 x 33
        fs::create_directory_symlink(cwd.Path() / "a", cwd.Path() / "pics");
        // Error boxes are not shown; the hook keeps each box's text and answers with its default
        // button.
        vcl::SetDialogHook([this](const vcl::DialogRequest& r) {
            errors.push_back(r.Text);
            return r.DefaultButton;
        });
    }
    void TearDown() override { vcl::SetDialogHook(nullptr); }
    // Loads the picture in one event; returns its width, or 0 after an error.
    int LoadInEvent(const std::string& path) {
        int width = 0;
        // An error raised in the dispatched event goes to the error box, so width keeps its 0.
        vcl::Application->Dispatch([&] {
            picture.LoadFromFile(path);
            width = picture.Graphic()->Width();
            picture.LoadFromFile(path);  // a second load in the same event
        });
        return width;
    }

    TempCwd cwd;
    vcl::TPicture picture;
    std::vector<std::string> errors;
};

TEST_F(PictureFilesTest, ADeletedFileIsMissedAtTheNextEvent) {
    EXPECT_EQ(LoadInEvent("pics\\cell.jpg"), 36);
    fs::remove(cwd.Path() / "a" / "cell.jpg");
    EXPECT_EQ(LoadInEvent("pics\\cell.jpg"), 0);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 returns 0 only when the text begins with this prefix.
    EXPECT_EQ(errors[0].rfind("Cannot open file \"", 0), 0u);
}

TEST_F(PictureFilesTest, ABrokenFileRaisesAtTheNextEvent) {
    EXPECT_EQ(LoadInEvent("pics/cell.jpg"), 36);
    WriteFile(cwd.Path() / "a" / "cell.jpg", "not a picture");
    EXPECT_EQ(LoadInEvent("pics/cell.jpg"), 0);
    ASSERT_EQ(errors.size(), 1u);
}

TEST_F(PictureFilesTest, AFolderReplacedOnTheWayIsFollowed) {
    EXPECT_EQ(LoadInEvent("pics/cell.jpg"), 36);
    fs::remove(cwd.Path() / "pics");
    // "pics" now points at "b", so the same path must give the 69-wide picture.
    fs::create_directory_symlink(cwd.Path() / "b", cwd.Path() / "pics");
    EXPECT_EQ(LoadInEvent("pics/cell.jpg"), 69);
    fs::rename(cwd.Path() / "b" / "cell.jpg", cwd.Path() / "b" / "old.jpg");
    // Folder "b" gets the 36-wide picture under the old name, so the next load must give 36.
    fs::copy_file(PicturesDir() / "09u.jpg", cwd.Path() / "b" / "cell.jpg");
    EXPECT_EQ(LoadInEvent("pics/cell.jpg"), 36);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PictureFilesTest, LoadsOutsideEventsCheckEveryTime) {
    picture.LoadFromFile("pics/cell.jpg");
    fs::remove(cwd.Path() / "a" / "cell.jpg");
    // With no dispatched event around the load, the error reaches the caller as an exception.
    EXPECT_THROW(picture.LoadFromFile("pics/cell.jpg"), vcl::EFOpenError);
}

}  // namespace
