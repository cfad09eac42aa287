// Start-up and close of the main window, and the settings file.
#include <gtest/gtest.h>

#include "support/env.h"
#include "support/form_fixture.h"
#include "tracker/form1.h"

namespace {

using namespace testsupport;
using vcl::String;

// Points the registry at a file of the test's own and restores the old setting afterwards.
class RegistryFile {
public:
    // Writes the registry text before pointing BRINDLEMOOR_REGISTRY at it. Tests build it before
    // Create(), so the window's start-up sees this file. The file is not deleted here; it lies in
    // the temporary current folder and goes when that folder is removed.
    RegistryFile(const fs::path& path, const std::string& content) {
        WriteFile(path, content);
        env_.Set("BRINDLEMOOR_REGISTRY", path);
    }

private:
    // When the RegistryFile goes out of scope, this guard's destructor restores the earlier value
    // of BRINDLEMOOR_REGISTRY, or unsets it if it had none.
    EnvGuard env_;
};

std::string RegistryText(const std::string& valueLine) {
    return "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n" +
           valueLine + "\r\n";
}

// Splits on CR LF only, so a bare LF stays inside a line. A final CR LF adds no empty entry:
// "a\r\nb\r\n" and "a\r\nb" both give {"a","b"}, while "a\r\n\r\n" gives {"a",""}. Empty text
// gives no lines.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Unlike FormTest, SetUp does not create the window. Each test can first change files, the
// registry or the screen, then call Create().
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::Application->Title = "Tallyfox";
        LayShippedFiles(cwd.Path());
    }
    // The form goes before the synthetic screen is cleared. The screen is cleared so the next test
    // starts without one.
    void TearDown() override {
        form.reset();
        vcl::ClearSyntheticScreen();
    }
    void Create() { form.reset(new tracker::TForm1(vcl::Application)); }
    // Closes the form through the application's Dispatch. In the tests below, this close is what
    // writes settings.txt and the casi tables.
    void CloseWindow() {
        vcl::Application->Dispatch([&] { form->Close(); });
    }
    std::vector<std::string> SavedSettings() { return SplitCrLf(ReadFile(cwd.Path() / "settings.txt")); }

    // Declaration order matters. cwd is built first and destroyed last, so the form and the dialog
    // hook are gone before the folder is left and removed.
    TempCwd cwd;
    DialogRecorder dialogs;
    std::unique_ptr<tracker::TForm1> form;
};

TEST_F(StartupTest, OpensCentredInEnglishOnTheStrategiesPage) {
    RegistryFile reg(cwd.Path() / "r.reg", RegistryText("\"ProgramFilesDir\"=\"/opt/pf\""));
    auto lines = DefaultSettingsLines();
    lines[39] = "5";  // saved position and language are never read back
    lines[40] = "7";
    lines[41] = "4";
    lines[42] = "7";
    lines[43] = "3";
    lines[44] = "4";
    lines[45] = "20";
    WriteFile("settings.txt", CrLf(lines));
    // The screen is 1280 by 1024, and every pixel reads as 0. Centring then gives Left = 640 -
    // Width/2 and Top = 512 - 683/2 = 171.
    vcl::SetSyntheticScreen(1280, 1024, [](int, int) { return 0u; });
    Create();

    EXPECT_TRUE(dialogs.Errors().empty());
    EXPECT_EQ(form->Language, 2);
    EXPECT_EQ(form->labelLanguage->Caption(), "English");
    EXPECT_EQ(form->Height(), 683);
    EXPECT_EQ(form->ClientHeight(), 659);
    EXPECT_EQ(form->ClientWidth(), 786);
    EXPECT_EQ(form->Left(), 640 - form->Width() / 2);
    EXPECT_EQ(form->Top(), 512 - 683 / 2);
    EXPECT_EQ(form->Caption(), "Tallyfox 1.0");

    // Parameters reach the visible fields and their hidden copies.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form->Edit[size_t(5 + i)]->Text(), lines[size_t(42 + i)]);
        EXPECT_EQ(form->Edit[size_t(1 + i)]->Text(), lines[size_t(42 + i)]);
        EXPECT_EQ(form->Edit[size_t(5 + i)]->Color(), tracker::clDarkGrey);
    }
    EXPECT_EQ(form->Edit[9]->Text(), "539");
    EXPECT_EQ(form->Edit[10]->Text(), "228");
    EXPECT_EQ(form->lblAffiliate->Caption(), lines[46]);

    // The strategies page shows; the others and the browser are hidden.
    EXPECT_TRUE(form->richeditMain->Visible());
    EXPECT_TRUE(form->Img(58)->Visible());
    EXPECT_FALSE(form->Edit[5]->Visible());
    EXPECT_FALSE(form->Img(132)->Visible());
    EXPECT_FALSE(form->Lbl(217)->Visible());
    EXPECT_FALSE(form->Img(141)->Visible());
    EXPECT_FALSE(form->WebBrowser1->BrowserVisible());
    EXPECT_EQ(form->WebBrowser1->Width(), 0);
    EXPECT_EQ(form->WebBrowser1->Height(), 0);
    EXPECT_EQ(form->WebBrowser1->LocationURL(), vcl::ExeDir() + "help.htm");

    EXPECT_EQ(form->RecognizerState, 1);
    EXPECT_EQ(form->DialogAnswer, "MONEY");
    EXPECT_EQ(form->ComboBox1->ItemIndex(), 0);
    for (const auto& i : form->Indicators) EXPECT_EQ(i, "X");
    EXPECT_EQ(form->Lbl(269)->Caption(), "1");

    // Each movie is the ProgramFilesDir value, then "\\Brindlemoor\\pics\\", then the name.
    // Banners sit at top 700 and text links at 808, below the client height of 659, and all are
    // hidden.
    static const char* movies[4] = {"_varnel.swf", "_tresmond.swf", "_fallow.swf", "_corbelle.swf"};
    for (int s = 1; s <= 4; ++s) {
        EXPECT_EQ(form->FlashBanner(s)->Movie(), String("/opt/pf\\Brindlemoor\\pics\\") + movies[s - 1]);
        EXPECT_FALSE(form->TextLink(s)->Visible());
        EXPECT_FALSE(form->FlashBanner(s)->Visible());
        EXPECT_FALSE(form->GifBanner(s)->Visible());
        EXPECT_EQ(form->TextLink(s)->Top(), 808);
        EXPECT_EQ(form->FlashBanner(s)->Top(), 700);
        EXPECT_EQ(form->GifBanner(s)->Top(), 700);
        EXPECT_EQ(form->TextLink(s)->Font().Color, tracker::clYellowGreen);
    }
    EXPECT_EQ(form->Lbl(230)->Font().Color, tracker::clYellowGreen);
}

// On a 700 by 600 screen, Top is 300 - 683/2 = 300 - 341 = -41. The division truncates and the
// result is not clamped, so the window starts above the screen.
TEST_F(StartupTest, CentresWithTruncatingDivisionOnASmallScreen) {
    vcl::SetSyntheticScreen(700, 600, [](int, int) { return 0u; });
    Create();
    EXPECT_EQ(form->Top(), 300 - 341);
    EXPECT_EQ(form->Left(), 350 - form->Width() / 2);
}

// With no settings.txt there is exactly one error box, and the controls keep their design values.
// Language stays 0 and Memo1 keeps its 39 design lines.
TEST_F(StartupTest, MissingSettingsFileShowsOneErrorAndKeepsTheDesign) {
    fs::remove("settings.txt");
    Create();
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_EQ(dialogs.Errors()[0],
              "Cannot open file \"" + (cwd.Path() / "settings.txt").string() + "\". No such file or directory.");
    EXPECT_EQ(dialogs.Dialogs()[0].Title, "Tallyfox");
    EXPECT_EQ(form->Language, 0);
    EXPECT_EQ(form->Memo1->Lines().Count(), 39);
    EXPECT_EQ(form->Edit[5]->Text(), "5");
    EXPECT_EQ(form->Edit[8]->Text(), "50");
    EXPECT_EQ(form->ComboBox1->ItemIndex(), -1);
    EXPECT_EQ(form->Indicators[0], "");
    EXPECT_EQ(form->WebBrowser1->NavigateCount(), 0);
    EXPECT_EQ(form->CasinoMemo[1]->Lines().Count(), 0);

    // The close saves the design content: 39 lines, none of 39 to 49 added.
    CloseWindow();
    const auto saved = SavedSettings();
    ASSERT_EQ(saved.size(), 39u);
    EXPECT_EQ(saved[37], "625");
    EXPECT_EQ(saved[38], "215");
}

TEST_F(StartupTest, MissingCasinoTableLeavesTheStoredParametersAlone) {
    auto lines = DefaultSettingsLines();
    lines[42] = "9";
    lines[45] = "30";
    lines[48] = "777";
    WriteFile("settings.txt", CrLf(lines));
    fs::remove("casi3.txt");
    Create();
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_NE(dialogs.Errors()[0].find("casi3.txt"), std::string::npos);
    EXPECT_EQ(form->Edit[5]->Text(), "5");  // design value: the settings were not applied

    CloseWindow();
    const auto saved = SavedSettings();
    ASSERT_EQ(saved.size(), 50u);
    EXPECT_EQ(saved[41], "0");  // the language number was never set
    EXPECT_EQ(saved[42], "9");
    EXPECT_EQ(saved[45], "30");
    EXPECT_EQ(saved[48], "777");
    EXPECT_EQ(saved[49], "228");
}

TEST_F(StartupTest, CloseWritesItsLinesAndSavesEveryFile) {
    Create();
    vcl::UserType(form->Edit[5], "12");
    EXPECT_EQ(form->Edit[1]->Text(), "12");
    form->Feed.Mode = "1\r\n";
    form->CasinoMemo[2]->Lines().SetLine(5, "-42");
    CloseWindow();

    const std::string raw = ReadFile(cwd.Path() / "settings.txt");
    const auto saved = SplitCrLf(raw);
    ASSERT_EQ(saved.size(), 50u);
    EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
    EXPECT_EQ(saved[39], std::to_string(form->Top()));
    EXPECT_EQ(saved[40], std::to_string(form->Left()));
    EXPECT_EQ(saved[41], "2");
    EXPECT_EQ(saved[42], "12");
    EXPECT_EQ(saved[43], "5");
    EXPECT_EQ(saved[45], "50");
    EXPECT_EQ(saved[46], DefaultSettingsLines()[46]);
    // The mode "1\r\n" is saved as "1  ", which keeps settings.txt at 50 lines.
    EXPECT_EQ(saved[47], "1  ");  // a line break in the mode does not shift the lines
    EXPECT_EQ(saved[48], "539");
    EXPECT_EQ(saved[49], "228");
    const auto casino2 = SplitCrLf(ReadFile(cwd.Path() / "casi2.txt"));
    ASSERT_EQ(casino2.size(), 39u);
    EXPECT_EQ(casino2[5], "-42");
    EXPECT_EQ(ReadFile(cwd.Path() / "casi1.txt"), CrLf(DefaultCasinoLines(1)));
}

TEST_F(StartupTest, ShortAndLfOnlyFilesKeepTheirShape) {
    auto lines = DefaultSettingsLines();
    lines.resize(45);
    std::string lf;
    for (const auto& l : lines) lf += l + "\n";
    WriteFile("settings.txt", lf);
    Create();
    EXPECT_EQ(form->Edit[7]->Text(), lines[44]);
    EXPECT_EQ(form->Edit[8]->Text(), "");
    EXPECT_EQ(form->lblAffiliate->Caption(), "");
    CloseWindow();
    const std::string raw = ReadFile(cwd.Path() / "settings.txt");
    const auto saved = SplitCrLf(raw);
    ASSERT_EQ(saved.size(), 45u);
    // The first LF comes right after a CR, so the rewritten file uses CR LF line ends.
    EXPECT_EQ(raw.find('\n'), raw.find("\r\n") + 1);  // CR LF line ends after the save
    EXPECT_EQ(saved[41], "2");
    EXPECT_EQ(saved[44], lines[44]);
}

// casi4.txt holds 40 lines, the last being "extra line", and has no final CR LF. The save after
// close must give back the exact bytes.
TEST_F(StartupTest, ATableWithoutFinalLineBreakIsSavedWithoutOne) {
    auto lines = DefaultCasinoLines(4);
    lines.push_back("extra line");
    std::string text = CrLf(lines);
    text.resize(text.size() - 2);
    WriteFile("casi4.txt", text);
    Create();
    CloseWindow();
    EXPECT_EQ(ReadFile(cwd.Path() / "casi4.txt"), text);
}

TEST_F(StartupTest, AFileThatCannotBeWrittenKeepsTheWindowOpen) {
    Create();
    const std::string before = ReadFile(cwd.Path() / "casi1.txt");
    form->CasinoMemo[1]->Lines().SetLine(0, "5");
    // A folder in the way makes the replace fail even for a privileged user.
    fs::remove("casi1.txt");
    fs::create_directory("casi1.txt");
    form->Show();
    CloseWindow();
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_EQ(dialogs.Errors()[0].rfind("Cannot create file \"" + (cwd.Path() / "casi1.txt").string() + "\". ", 0), 0u);
    EXPECT_TRUE(form->Visible());
    // settings.txt came first and was written; the tables after the failure were not.
    EXPECT_EQ(SavedSettings()[41], "2");
    EXPECT_EQ(ReadFile(cwd.Path() / "casi2.txt"), CrLf(DefaultCasinoLines(2)));
}

// A dword where a string is expected ends start-up at the movie step, with one error box. Language
// is already 2, but the movies, the combo box and the browser are never set up.
TEST_F(StartupTest, ANonStringProgramFilesValueStopsTheStartAtTheMovies) {
    RegistryFile reg(cwd.Path() / "r.reg", RegistryText("\"ProgramFilesDir\"=dword:00000001"));
    Create();
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_EQ(dialogs.Errors()[0], "Invalid data type for 'ProgramFilesDir'.");
    EXPECT_EQ(form->Language, 2);            // step 4 ran
    EXPECT_EQ(form->FlashBanner(1)->Movie(), "");
    EXPECT_EQ(form->ComboBox1->ItemIndex(), -1);  // later steps did not
    EXPECT_EQ(form->WebBrowser1->NavigateCount(), 0);
}

// An empty string value leaves the movie path starting at "\\Brindlemoor".
TEST_F(StartupTest, AnEmptyProgramFilesValuePutsTheMoviesAtTheRoot) {
    RegistryFile reg(cwd.Path() / "r.reg", RegistryText("\"ProgramFilesDir\"=\"\""));
    Create();
    EXPECT_EQ(form->FlashBanner(3)->Movie(), "\\Brindlemoor\\pics\\_fallow.swf");
}

// FindComponent by designer name gives the same objects as the accessors. The last two lines
// compare the stored non-ASCII texts of Memo2 and ComboBox1 byte for byte.
TEST_F(StartupTest, ControlsAreFoundByTheirNames) {
    Create();
    EXPECT_EQ(form->FindComponent("Label247"), form->Lbl(247));
    EXPECT_EQ(form->FindComponent("SpeedButton29"), form->SpeedButton[29]);
    EXPECT_EQ(form->FindComponent("richeditMain"), form->richeditMain);
    EXPECT_EQ(form->Memo2->Lines().Line(0), "Действия игрока");
    EXPECT_EQ(form->ComboBox1->Items().Line(0), "Мартингейл PRO");
}

}  // namespace
