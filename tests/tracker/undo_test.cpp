// Undo, redo, reset and the spin message.
#include <gtest/gtest.h>

#include "support/form_fixture.h"
#include "tracker/form1.h"

namespace {

using namespace testsupport;
using Spins = std::vector<std::string>;

class UndoTest : public FormTest {
protected:
    // Spins currently in the record, oldest first, read from Memo3's lines.
    Spins Record() const { return form->Memo3->Lines().Lines(); }
    // Undone spins waiting for redo, read from RichEdit3; the tests expect each undo to append its
    // spin here and each redo to take the last line.
    Spins Stack() const { return form->RichEdit3->Lines().Lines(); }
    // The tests rely on Button4 undoing, Button3 redoing and Button2 resetting the record.
    void Undo() { form->Button4->Click(); }
    void Redo() { form->Button3->Click(); }
    void Reset() { form->Button2->Click(); }
    // Delivers the bytes as a copy-data message; d points into bytes, so it is only valid while
    // this call runs.
    void Send(const std::string& bytes) {
        vcl::TCopyData d{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
        // Sent through Dispatch, where the tests expect an exception from the handler to end up in
        // the dialogs' error log rather than escape into the test.
        vcl::Application->Dispatch([&] { form->WMCopyData(d); });
    }
    std::string LastBalloon() const {
        return vcl::BalloonLog().empty() ? std::string("<none>") : vcl::BalloonLog().back().Text;
    }
};

// After 7, 0, 32 and two undos the stack holds 32 then 0; redo takes 0 first, so two redos rebuild
// 7, 0, 32 in order and empty the stack.
TEST_F(UndoTest, UndoAndRedoWalkTheRecordStepByStep) {
    Enter({"7", "0", "32"});
    Undo();
    Undo();
    EXPECT_EQ(Record(), (Spins{"7"}));
    EXPECT_EQ(Stack(), (Spins{"32", "0"}));
    EXPECT_EQ(form->Lbl(268)->Caption(), "7");
    EXPECT_EQ(form->Lbl(212)->Caption(), "1");  // the visible totals follow the replay
    EXPECT_EQ(form->Lbl(214)->Caption(), "0");
    Redo();
    EXPECT_EQ(Record(), (Spins{"7", "0"}));
    Redo();
    EXPECT_EQ(Record(), (Spins{"7", "0", "32"}));
    EXPECT_TRUE(Stack().empty());
    // Redo enters each spin again, so richeditMain is back to one line per spin.
    EXPECT_EQ(form->richeditMain->Lines().Count(), 3);
    EXPECT_EQ(form->Lbl(59)->Caption(), "1");
    EXPECT_EQ(form->Lbl(212)->Caption(), "2");
}

// Undo leaves 2 on the stack, 4 is entered after 1, and redo still appends 2, giving 1, 4, 2.
TEST_F(UndoTest, ANewSpinDoesNotClearTheRedoStack) {
    Enter({"1", "2"});
    Undo();
    Enter({"4"});
    Redo();
    EXPECT_EQ(Record(), (Spins{"1", "4", "2"}));
}

// Reset clears the record, every listed counter label, the outside counters and both spin lists,
// but 00 stays on the stack and redo enters it into the empty record.
TEST_F(UndoTest, ResetKeepsTheRedoStack) {
    Enter({"5", "17", "00"});
    Undo();
    Reset();
    EXPECT_TRUE(Record().empty());
    EXPECT_EQ(form->Lbl(268)->Caption(), "X");
    // The streamed label number tells which caption failed.
    for (int n : {10, 11, 14, 15, 212, 213, 214, 215, 59, 77, 217, 235}) EXPECT_EQ(form->Lbl(n)->Caption(), "0") << n;
    for (int32_t c : form->OutsideCounters) EXPECT_EQ(c, 0);
    EXPECT_EQ(form->RichEdit1->Lines().Count(), 0);
    EXPECT_EQ(form->richeditMain->Lines().Count(), 0);
    EXPECT_EQ(Stack(), (Spins{"00"}));
    Redo();
    EXPECT_EQ(Record(), (Spins{"00"}));
}

// Undo with no spins changes nothing and leaves the last-spin label at X; redo with an empty stack
// adds nothing.
TEST_F(UndoTest, UndoAndRedoOnEmptyRecords) {
    Undo();
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(form->Lbl(268)->Caption(), "X");
    Redo();
    EXPECT_TRUE(Record().empty());
    Enter({"9"});
    Undo();
    EXPECT_TRUE(Record().empty());
    EXPECT_EQ(Stack(), (Spins{"9"}));
}

// With RouletteType set to 1, the replay that follows undo still enters the 00 spin, and label 15
// counts it once.
TEST_F(UndoTest, UndoReentersDoubleZeroOnAEuropeanTable) {
    form->RouletteType = 1;
    Enter({"00", "3", "12"});
    Undo();
    EXPECT_EQ(Record(), (Spins{"00", "3"}));
    EXPECT_EQ(form->Lbl(15)->Caption(), "1");
}

// With Edit[2] emptied, integer conversion fails during the replay after undo: one error is shown
// and the replay stops after its first spin, so 2 is lost from the record while 3 goes onto the
// stack.
TEST_F(UndoTest, AFailingStrategyStopsTheReplay) {
    Enter({"1", "2", "3"});
    form->Edit[2]->SetText("");
    // Dispatch lets the conversion error reach the dialogs log instead of the test.
    vcl::Application->Dispatch([&] { Undo(); });
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_EQ(dialogs.Errors()[0], "'' is not a valid integer value.");
    EXPECT_EQ(Record(), (Spins{"1"}));
    EXPECT_EQ(Stack(), (Spins{"3"}));
    // Redo fails the same way and keeps its line.
    vcl::Application->Dispatch([&] { Redo(); });
    // Redo appends 3 to the record and leaves it on the stack as well.
    EXPECT_EQ(Stack(), (Spins{"3"}));
    EXPECT_EQ(Record(), (Spins{"1", "3"}));
}

// Pressing Img(12) shows its down picture and releasing it asks to erase; Cancel keeps all three
// spins, while after Img(126) the question is in German and OK clears the record and the pressed
// look of Img(46).
TEST_F(UndoTest, TheResetPictureAsksInTheCurrentLanguage) {
    Enter({"4", "22"});
    vcl::UserMouseDown(form->Img(46));  // press a cell so the input table has a pressed look
    dialogs.Queue(vcl::mrCancel);
    vcl::UserMouseDown(form->Img(12));
    EXPECT_EQ(form->Img(12)->Picture().FileName(), "pics\\97d.jpg");
    vcl::UserMouseUp(form->Img(12));
    ASSERT_FALSE(dialogs.Dialogs().empty());
    const auto& q = dialogs.Dialogs().back();
    EXPECT_EQ(q.Title, "Error");
    EXPECT_EQ(q.Text, "Erase all data?");
    EXPECT_EQ(q.Type, vcl::TMsgDlgType::mtError);
    EXPECT_EQ(q.Buttons, (std::vector<int>{vcl::mrOk, vcl::mrCancel}));
    EXPECT_EQ(q.DefaultButton, vcl::mrOk);
    EXPECT_EQ(q.CancelResult, vcl::mrCancel);
    EXPECT_EQ(form->Img(12)->Picture().FileName(), "pics\\97u.jpg");
    EXPECT_EQ(Record().size(), 3u);  // cancelled: nothing reset

    vcl::UserMouseDown(form->Img(126));  // German
    dialogs.Queue(vcl::mrOk);
    vcl::UserMouseUp(form->Img(12));
    EXPECT_EQ(dialogs.Dialogs().back().Text, "Alle Daten loschen?");
    EXPECT_TRUE(Record().empty());
    EXPECT_EQ(form->Img(46)->Picture().FileName(), "pics\\100u.jpg");
}

// Img(184) undoes and Img(185) redoes, each showing a pressed picture while held and an English
// balloon after release, even after Img(126) was pressed.
TEST_F(UndoTest, RecognizerPicturesUndoAndRedoWithEnglishBalloons) {
    vcl::UserMouseDown(form->Img(184));
    EXPECT_EQ(form->Img(184)->Picture().FileName(), "pics\\undo2down.png");
    vcl::UserMouseUp(form->Img(184));
    EXPECT_EQ(form->Img(184)->Picture().FileName(), "pics\\undo2.png");
    ASSERT_EQ(vcl::BalloonLog().size(), 1u);  // shown even with nothing to undo
    EXPECT_EQ(vcl::BalloonLog()[0].Title, "Tallyfox");
    EXPECT_EQ(vcl::BalloonLog()[0].Text, "Undo success.");
    EXPECT_EQ(vcl::BalloonLog()[0].Icon, vcl::TBalloonIcon::Info);
    EXPECT_EQ(vcl::BalloonLog()[0].TimeoutSec, 10);

    Enter({"8"});
    vcl::UserMouseDown(form->Img(126));
    vcl::UserMouseDown(form->Img(184));
    vcl::UserMouseUp(form->Img(184));
    EXPECT_TRUE(Record().empty());
    EXPECT_EQ(LastBalloon(), "Undo success.");
    vcl::UserMouseDown(form->Img(185));
    vcl::UserMouseUp(form->Img(185));
    EXPECT_EQ(Record(), (Spins{"8"}));
    EXPECT_EQ(LastBalloon(), "Redo success.");
}

// Only a message whose text up to its first NUL byte is exactly 5 enters a spin; line endings, a
// leading zero or space, words and an empty message do not, yet every message is shown in label 1
// and quoted in a balloon.
TEST_F(UndoTest, SpinMessagesAreComparedExactly) {
    struct Case {
        std::string bytes;
        std::string label;
        bool entersFive;
    };
    const Case cases[] = {
        {"5", "5", true},
        {std::string("5\0", 2), "5", true},
        {std::string("5\0" "7", 3), "5", true},
        {"5\r\n", "5\r\n", false},
        {"05", "05", false},
        {" 5", " 5", false},
        {"Undo", "Undo", false},
        {"UNDO", "UNDO", false},
        {"", "", false},
        {"37", "37", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Spins accumulate across cases, so each case compares against the count before it.
        const size_t before = Record().size();
        Send(c.bytes);
        EXPECT_EQ(form->Lbl(1)->Caption(), c.label);
        EXPECT_EQ(Record().size(), before + (c.entersFive ? 1 : 0));
        if (c.entersFive) {
            EXPECT_EQ(Record().back(), "5");
        }
        EXPECT_EQ(LastBalloon(), "Принято число " + c.label + ".\r");
    }
    EXPECT_TRUE(dialogs.Errors().empty());
}

// 99 characters pass whole; 150 characters are shown as their first 99.
TEST_F(UndoTest, LongSpinMessagesAreCutTo99Characters) {
    Send(std::string(99, 'a'));
    EXPECT_EQ(form->Lbl(1)->Caption(), std::string(99, 'a'));
    Send(std::string(150, 'b'));
    EXPECT_EQ(form->Lbl(1)->Caption(), std::string(99, 'b'));
}

// With RouletteType 1 the message 00 enters a spin; an undo message removes it, and a second undo
// on the empty record still shows the same balloon and leaves 00 on the stack.
TEST_F(UndoTest, SpinMessagesEnterDoubleZeroAndUndoAnywhere) {
    form->RouletteType = 1;
    Send("00");
    EXPECT_EQ(Record(), (Spins{"00"}));
    Send("undo");
    EXPECT_TRUE(Record().empty());
    EXPECT_EQ(LastBalloon(), "Последний результат отменен!");
    Send("undo");
    EXPECT_EQ(Stack(), (Spins{"00"}));
    EXPECT_EQ(LastBalloon(), "Последний результат отменен!");
}

// With Edit[4] set to x, the message still records 6 but raises one error dialog and shows no
// balloon.
TEST_F(UndoTest, AFailedMessageEntryShowsTheErrorAndNoBalloon) {
    form->Edit[4]->SetText("x");
    Send("6");
    EXPECT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_EQ(Record(), (Spins{"6"}));
    EXPECT_TRUE(vcl::BalloonLog().empty());
}

}  // namespace
