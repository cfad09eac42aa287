// The recognizer page: Recognize, the blinking OK, the confirmation, teaching, the arrows.
#include <filesystem>

#include "recognizer_fixture.h"

namespace {

using namespace rectest;
using testsupport::CrLf;
using testsupport::ReadFile;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// These are the TColor values the OK button's font takes: green at rest, and red and black while
// blinking.
constexpr vcl::TColor kGreen = 32768, kRed = 255, kBlack = 0;

// FlowTest replaces the strategy buttons' handlers with recorders. This lets a confirmation's
// sequence of presses be checked without any real strategy code.
class FlowTest : public RecognizerTest {
protected:
    // Each press records the strategy's name and the caption of label 269, the selected strategy,
    // as it was at that moment.
    struct Press {
        std::string strategy, selected;
        bool operator==(const Press&) const = default;
    };

    // Created runs after every creation of the window, so Recreate installs these handlers again
    // on the new buttons.
    void Created() override {
        // The strategies are recorded with the selected strategy they saw; s2 signals and s4
        // shows the chip, as a signalling strategy would.
        const std::pair<vcl::TButton*, const char*> strategies[] = {
            {form->Button1, "s1"}, {form->Button5, "s2"}, {form->Button6, "s3"}, {form->Button7, "s4"}, {form->Button8, "s5"}};
        for (auto [button, name] : strategies)
            button->OnClick = [this, name = std::string(name)](vcl::TObject*) {
                // A press fails once, by throwing, when both the name and the selected caption
                // match. Clearing `failing` lets the next confirmation pass.
                if (name == failing && form->Lbl(269)->Caption() == failingSelected) {
                    failing.clear();
                    throw vcl::EConvertError("'x' is not a valid integer value");
                }
                presses.push_back({name, form->Lbl(269)->Caption()});
                // These side effects let the confirmation test see what the form does with an
                // indicator and with image 134 after the strategies have run.
                if (name == "s2") form->Indicators[1] = "V";
                if (name == "s4") form->Img(134)->Show();
            };
        OpenRecognizerPage();
    }

    // Chooses table 1 and stores the shown picture's signature for n in it.
    void TeachTableShown(int n) {
        ChooseCasino(1);
        Table(1).SetLine(n, SignatureOf(shown));
    }
    std::vector<std::string> Spins() const { return form->Memo3->Lines().Lines(); }
    vcl::TColor OkColour() const { return form->sSpeedButton[7]->Font().Color; }
    bool RecognizeShown() const { return form->sSpeedButton[1]->Visible(); }
    bool OkShown() const { return form->sSpeedButton[7]->Visible(); }
    void Tick() { form->Timer1->Fire(); }
    static const std::vector<std::string> kFiles;
    // Removing the files first lets a test tell which files an action wrote.
    void RemoveFiles() {
        for (const auto& f : kFiles) fs::remove(cwd.Path() / f);
    }
    // Each of the five files holds what its control holds.
    void ExpectFilesWritten() {
        EXPECT_EQ(ReadFile(cwd.Path() / "settings.txt"), form->Memo1->Lines().SaveText());
        for (int t = 1; t <= 4; ++t)
            EXPECT_EQ(ReadFile(cwd.Path() / ("casi" + std::to_string(t) + ".txt")), Table(t).SaveText()) << t;
    }
    // Index 0 stays empty so that v[t] is table t.
    std::array<std::vector<std::string>, 5> Tables() {
        std::array<std::vector<std::string>, 5> v;
        for (int t = 1; t <= 4; ++t) v[size_t(t)] = Table(t).Lines();
        return v;
    }

    std::vector<Press> presses;
    // An empty `failing` means no press throws.
    std::string failing, failingSelected;
};

const std::vector<std::string> FlowTest::kFiles = {"settings.txt", "casi1.txt", "casi2.txt", "casi3.txt", "casi4.txt"};

// A recognition stores the captured picture's signature in Edit 11 and writes the capture to
// temp.bmp. It moves to state 2, which swaps the Recognize button for a blinking OK.
TEST_F(FlowTest, RecognizeOffersTheMatchedNumberOnOk) {
    TeachTableShown(17);
    Recognize();
    EXPECT_TRUE(dialogs.Errors().empty());
    EXPECT_EQ(form->RecognizerState, 2);
    EXPECT_EQ(form->Lbl(16)->Caption(), "17");
    EXPECT_EQ(Ok(), "17");
    EXPECT_EQ(form->Edit[11]->Text(), SignatureOf(shown));
    EXPECT_EQ(ReadFile(cwd.Path() / "temp.bmp"), vcl::EncodeBmp32(shown));
    EXPECT_FALSE(RecognizeShown());
    EXPECT_TRUE(OkShown());
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(OkColour(), kGreen);  // until the first tick
    EXPECT_TRUE(Spins().empty());
}

// With no casino chosen, the offsets are zero. The capture is therefore taken at the window's
// corner, and SignatureSet's zeros offer 0.
TEST_F(FlowTest, RecognizeBeforeAnyCasinoReadsTheWindowsCornerAndOffersZero) {
    Recognize();
    EXPECT_EQ(Ok(), "0");
    EXPECT_TRUE(SamePixels(Captured(), vcl::Screen.Grab(kLeft, kTop, 80, 20)));
}

// In state 1, OK does nothing. In state 2, Recognize does nothing even when clicked while hidden:
// the signature, the offer and the state stay as they were, although the screen and the table now
// point to 5.
TEST_F(FlowTest, WhileANumberWaitsRecognizeDoesNothingAndIdleOkDoesNothing) {
    Confirm();
    EXPECT_TRUE(Spins().empty());
    EXPECT_TRUE(vcl::BalloonLog().empty());
    EXPECT_EQ(form->RecognizerState, 1);

    TeachTableShown(17);
    Recognize();
    const std::string signature = form->Edit[11]->Text();
    Show(NoisePicture(5));
    Table(1).SetLine(5, SignatureOf(shown));
    form->sSpeedButton[1]->Click();  // hidden, pressed anyway
    EXPECT_EQ(form->RecognizerState, 2);
    EXPECT_EQ(Ok(), "17");
    EXPECT_EQ(form->Lbl(16)->Caption(), "17");
    EXPECT_EQ(form->Edit[11]->Text(), signature);
}

// BlinkCounter is not reset by a confirmation. After three ticks, the first tick of the next run
// is the fourth, which is even, so the colour is black.
TEST_F(FlowTest, OkBlinksRedOnOddTicksAndBlackOnEvenOnesCountingThroughTheRun) {
    TeachTableShown(17);
    Recognize();
    const vcl::TColor expected[] = {kRed, kBlack, kRed};
    for (vcl::TColor c : expected) {
        Tick();
        EXPECT_EQ(OkColour(), c);
    }
    Confirm();
    EXPECT_EQ(OkColour(), kGreen);
    EXPECT_FALSE(form->Timer1->Enabled());
    Recognize();
    EXPECT_EQ(OkColour(), kGreen);
    Tick();  // the fourth tick of the run
    EXPECT_EQ(form->BlinkCounter, 4);
    EXPECT_EQ(OkColour(), kBlack);
}

// A confirmation enters the number once with the user's selection, pressing s1 to s5. It then
// presses s1 to s4 with the selection set to 1, 2, 3 and 4, and finally restores the caption. The
// balloon lists the five indicators: here [1] is set by s2, and the confirmation sets [4].
TEST_F(FlowTest, ConfirmationEntersTheNumberRunsS1ToS4AsSelectedAndReturnsToIdle) {
    for (const char* selected : {"0", "3"}) {
        SCOPED_TRACE(selected);
        form->Lbl(269)->SetCaption(selected);
        form->Indicators.fill("X");
        presses.clear();
        vcl::BalloonLog().clear();
        TeachTableShown(17);
        Recognize();
        Confirm();
        EXPECT_TRUE(dialogs.Errors().empty());
        EXPECT_EQ(Spins().back(), "17");
        const std::string s = selected;
        const std::vector<Press> expected = {{"s1", s}, {"s2", s}, {"s3", s}, {"s4", s}, {"s5", s},  // the entry
                                             {"s1", "1"}, {"s2", "2"}, {"s3", "3"}, {"s4", "4"}};
        EXPECT_EQ(presses, expected);
        EXPECT_EQ(form->Lbl(269)->Caption(), selected);
        EXPECT_EQ(form->Indicators[4], "V");
        EXPECT_FALSE(form->Img(134)->Visible());
        ASSERT_EQ(vcl::BalloonLog().size(), 1u);
        const vcl::Balloon& b = vcl::BalloonLog()[0];
        EXPECT_EQ(b.Title, "Tallyfox");
        EXPECT_EQ(b.Text, "Success input: 17.\rStrategies: X V X X V");
        EXPECT_EQ(b.Icon, vcl::TBalloonIcon::Info);
        EXPECT_EQ(b.TimeoutSec, 10);
        EXPECT_EQ(form->RecognizerState, 1);
        EXPECT_EQ(Ok(), "OK");
        EXPECT_EQ(OkColour(), kGreen);
        EXPECT_FALSE(form->Timer1->Enabled());
        EXPECT_TRUE(RecognizeShown());
        EXPECT_FALSE(OkShown());
    }
}

// s3 fails only in the pass where the selection is 3. The number has already reached the spins
// memo, so the retry adds it a second time, and only the successful pass shows the balloon.
TEST_F(FlowTest, AStrategyErrorStopsTheConfirmationAndASecondPressEntersAgain) {
    TeachTableShown(17);
    Recognize();
    failing = "s3";
    failingSelected = "3";
    Confirm();
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_EQ(form->RecognizerState, 2);
    EXPECT_TRUE(OkShown());
    EXPECT_TRUE(vcl::BalloonLog().empty());
    Confirm();
    EXPECT_EQ(Spins(), (std::vector<std::string>{"17", "17"}));
    EXPECT_EQ(form->RecognizerState, 1);
    EXPECT_EQ(vcl::BalloonLog().size(), 1u);
}

TEST_F(FlowTest, ABadTableLineLeavesRecognizeIdle) {
    for (int line : {38, 20}) {
        SCOPED_TRACE(line);
        TeachTableShown(17);
        const std::string good = Table(1).Line(line);
        Table(1).SetLine(line, "abc");
        Recognize();
        ASSERT_FALSE(dialogs.Errors().empty());
        EXPECT_EQ(dialogs.Errors().back(), "'abc' is not a valid integer value.");
        EXPECT_EQ(form->RecognizerState, 1);
        EXPECT_TRUE(RecognizeShown());
        EXPECT_EQ(Ok(), "OK");
        EXPECT_FALSE(form->Timer1->Enabled());
        Table(1).SetLine(line, good);
    }
}

TEST_F(FlowTest, TeachingStoresTheLastSignatureForTheChosenNumberAndWritesTheFiveFiles) {
    // Table 3's file has extra lines and no final line break; it is written back as read.
    std::string casi3 = CrLf(testsupport::DefaultCasinoLines(3)) + "extra\r\nlast";
    WriteFile(cwd.Path() / "casi3.txt", casi3);
    Recreate();
    ChooseCasino(2);
    Recognize();  // nothing near: offers some number
    const std::string signature = form->Edit[11]->Text();
    const auto before = Tables();
    RemoveFiles();
    AnswerWithCell("7");
    Teach();
    EXPECT_TRUE(dialogs.Errors().empty());
    EXPECT_EQ(Table(2).Line(7), signature);
    for (int t : {1, 3, 4}) EXPECT_EQ(Table(t).Lines(), before[size_t(t)]);
    ExpectFilesWritten();
    EXPECT_EQ(ReadFile(cwd.Path() / "casi3.txt"), casi3);
    EXPECT_EQ(form->Lbl(16)->Caption(), "7");
    EXPECT_EQ(Ok(), "7");
    EXPECT_EQ(form->RecognizerState, 2);
    EXPECT_EQ(form->DialogAnswer, "MONEY");
    // The taught picture is now recognised.
    Confirm();
    Recognize();
    EXPECT_EQ(Ok(), "7");
}

// "00" has no table line, since the lines cover 0 to 36. It only becomes the offered number.
TEST_F(FlowTest, TeachingDoubleZeroPutsItOnOkWithoutStoringAndTheConfirmationEntersIt) {
    TeachTableShown(17);
    Recognize();
    const auto before = Tables();
    AnswerWithCell("00");
    Teach();
    EXPECT_EQ(Ok(), "00");
    EXPECT_EQ(form->Lbl(16)->Caption(), "00");
    EXPECT_EQ(Tables(), before);
    Confirm();
    EXPECT_EQ(Spins(), std::vector<std::string>{"00"});
}

// The check for state 1 matters because state 2 lasts across passes: only the first pass
// recognises. In each way of leaving, the offer and the tables stay, and the files are still
// written.
TEST_F(FlowTest, ADialogLeftWithoutANumberChangesNothingButTheFilesAreWritten) {
    struct Case {
        const char* what;
        std::function<void()> answer;
    };
    const Case cases[] = {
        {"closed", [this] { AnswerByClosing(); }},
        {"application ended", [] { vcl::SetModalHook([](vcl::TForm*) {}); }},
        {"gone without its close query", [] { vcl::SetModalHook([](vcl::TForm* f) { f->Hide(); }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TeachTableShown(17);
        if (form->RecognizerState == 1) Recognize();
        const auto before = Tables();
        RemoveFiles();
        c.answer();
        Teach();
        EXPECT_EQ(Ok(), "17");
        EXPECT_EQ(form->Lbl(16)->Caption(), "17");
        EXPECT_EQ(Tables(), before);
        ExpectFilesWritten();
        EXPECT_EQ(form->DialogAnswer, "MONEY");
        EXPECT_EQ(form->RecognizerState, 2);
    }
}

// Without a table, the -99 in Edit 11 has nowhere to go. With table 4 but an empty Edit 11,
// nothing is stored. In both cases the answer still becomes the offered number, while the state
// stays 1.
TEST_F(FlowTest, TeachingWithoutATableOrWithoutASignatureStoresNothing) {
    struct Case {
        const char* what;
        int casino;  // 0: none chosen
    };
    const Case cases[] = {{"no table", 0}, {"no signature yet", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recreate();
        if (c.casino) ChooseCasino(c.casino);
        ASSERT_EQ(form->Edit[11]->Text(), "");
        if (!c.casino) form->Edit[11]->SetText("-99");
        const auto before = Tables();
        RemoveFiles();
        AnswerWithCell("12");
        Teach();
        EXPECT_TRUE(dialogs.Errors().empty());
        EXPECT_EQ(Tables(), before);
        EXPECT_EQ(form->Lbl(16)->Caption(), "12");
        EXPECT_EQ(Ok(), "12");
        ExpectFilesWritten();
        EXPECT_EQ(form->RecognizerState, 1);
    }
}

TEST_F(FlowTest, AFileThatCannotBeWrittenStopsTheTeachingThere) {
    ChooseCasino(1);
    form->Edit[11]->SetText("-99");
    RemoveFiles();
    fs::create_directory(cwd.Path() / "casi2.txt");
    AnswerWithCell("5");
    Teach();
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_NE(dialogs.Errors()[0].find("Cannot create file"), std::string::npos);
    EXPECT_EQ(Table(1).Line(5), "-99");
    EXPECT_TRUE(fs::exists(cwd.Path() / "settings.txt"));
    EXPECT_EQ(ReadFile(cwd.Path() / "casi1.txt"), Table(1).SaveText());
    EXPECT_FALSE(fs::exists(cwd.Path() / "casi3.txt"));
    EXPECT_FALSE(fs::exists(cwd.Path() / "casi4.txt"));
    EXPECT_EQ(form->DialogAnswer, "5");
}

TEST_F(FlowTest, ArrowsStepTheOffsetsAndCapture) {
    struct Case {
        int arrow;
        vcl::TMouseButton button;
        const char* pressed;
        const char* normal;
        int dx, dy;
    };
    const Case cases[] = {
        {0, vcl::TMouseButton::mbLeft, "pics\\up2down.png", "pics\\up2.png", 0, -1},
        {1, vcl::TMouseButton::mbRight, "pics\\down2down.png", "pics\\down2.png", 0, 1},
        {2, vcl::TMouseButton::mbMiddle, "pics\\left2down.png", "pics\\left2.png", -1, 0},
        {3, vcl::TMouseButton::mbLeft, "pics\\right2down.png", "pics\\right2.png", 1, 0},
    };
    ChooseCasino(2);
    Recognize();
    const std::string waiting = Ok();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrow);
        vcl::TImage* picture = form->Img(186 + c.arrow);
        const int x = std::stoi(Table(2).Line(37)), y = std::stoi(Table(2).Line(38));
        vcl::UserMouseDown(picture, c.button);
        EXPECT_EQ(picture->Picture().FileName(), c.pressed);
        EXPECT_EQ(Table(2).Line(37), std::to_string(x));
        vcl::UserMouseUp(picture, c.button);
        EXPECT_EQ(picture->Picture().FileName(), c.normal);
        EXPECT_EQ(Table(2).Line(37), std::to_string(x + c.dx));
        EXPECT_EQ(Table(2).Line(38), std::to_string(y + c.dy));
        EXPECT_TRUE(SamePixels(Captured(), vcl::Screen.Grab(kLeft + x + c.dx, kTop + y + c.dy, 80, 20)));
        // The number waiting stays.
        EXPECT_EQ(Ok(), waiting);
        EXPECT_EQ(form->Lbl(16)->Caption(), waiting);
        EXPECT_EQ(form->RecognizerState, 2);
    }
    EXPECT_TRUE(dialogs.Errors().empty());
}

// With no table chosen, the arrows change no table and leave the capture picture (image 112)
// empty.
TEST_F(FlowTest, ArrowsWithoutATableChangeAndCaptureNothing) {
    const auto before = Tables();
    for (int arrow = 0; arrow < 4; ++arrow) {
        vcl::UserMouseDown(form->Img(186 + arrow));
        vcl::UserMouseUp(form->Img(186 + arrow));
    }
    EXPECT_EQ(Tables(), before);
    EXPECT_TRUE(form->Img(112)->Picture().Empty());
    EXPECT_TRUE(dialogs.Errors().empty());
}

// The steps wrap within 32 bits: 2147483647 + 1 gives -2147483648, and -2147483648 - 1 gives
// 2147483647. The capture still has its full 80-pixel width, though its place lies off the screen.
TEST_F(FlowTest, AnOffsetStepAtTheEndOfTheRangeStaysAnInteger) {
    ChooseCasino(1);
    Table(1).SetLine(37, "2147483647");
    Table(1).SetLine(38, "-2147483648");
    form->sSpeedButton[5]->Click();  // X + 1
    form->sSpeedButton[3]->Click();  // Y - 1
    EXPECT_EQ(Table(1).Line(37), "-2147483648");
    EXPECT_EQ(Table(1).Line(38), "2147483647");
    EXPECT_EQ(Captured().Width, 80);
}

}  // namespace
