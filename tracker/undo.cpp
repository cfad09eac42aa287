// Reset, undo and redo of the spin record. Undo keeps no snapshot: it resets and enters the
// remaining spins again through the ordinary entry commands.
#include "tracker/form1.h"

namespace tracker {

using namespace vcl;

namespace {

// The reset question in each language (1..6).
const char* const kResetQuestion[6] = {
    "Сбросить все данные?",
    "Erase all data?",
    "la suppression complete donnees?",
    "Alle Daten loschen?",
    "Cancellare completamente i dati?",
    "Borrado complete de los datos?",
};

}  // namespace

// Empties the record. It clears the four text views and the outside counters, writes "0" to labels
// 10, 11, 14, 15, 59 to 96 and 217 to 254, writes "X" to label 268, and runs Button12 after all of
// it.
void TForm1::Button2Click(TObject*) {
    Lbl(268)->SetCaption("X");
    UnlightAllCells();
    Memo4->Lines().Clear();
    Memo3->Lines().Clear();
    RichEdit1->Lines().Clear();
    richeditMain->Lines().Clear();
    for (int n : {10, 11, 14, 15}) Lbl(n)->SetCaption("0");
    OutsideCounters.fill(0);
    for (int n = 59; n <= 96; ++n) Lbl(n)->SetCaption("0");
    for (int n = 217; n <= 254; ++n) Lbl(n)->SetCaption("0");
    Button12->Click();
}

void TForm1::Button4Click(TObject*) {
    // The record is copied before Button2 clears RichEdit1, and this copy is what gets replayed.
    // With spins A, B, C, C moves to the redo list in RichEdit3 and A, B are entered again; an
    // empty record still resets.
    TStrings& copy = RichEdit2->Lines();
    copy.Assign(RichEdit1->Lines());
    if (copy.Count() >= 1) {
        RichEdit3->Lines().Add(copy[copy.Count() - 1]);
        copy.Delete(copy.Count() - 1);
    }
    Button2->Click();
    // A line for which EntryButton finds no button is not entered again.
    for (int i = 0; i < copy.Count(); ++i)
        if (TSpeedButton* entry = EntryButton(copy[i])) entry->Click();
    Button12->Click();
}

void TForm1::Button3Click(TObject*) {
    TStrings& stack = RichEdit3->Lines();
    if (stack.Count() > 0) {
        // The most recently undone spin is redone first; its line is removed even when no button
        // matches.
        if (TSpeedButton* entry = EntryButton(stack[stack.Count() - 1])) entry->Click();
        stack.Delete(stack.Count() - 1);
    }
    Button12->Click();
}

void TForm1::Image12MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Img(12)->Picture().LoadFromFile("pics\\97u.jpg");
    DialogRequest question;
    question.Title = "Error";
    // A Language outside 1 to 6 gives an empty question instead of reading past the table.
    question.Text = Language >= 1 && Language <= 6 ? kResetQuestion[Language - 1] : "";
    question.Type = TMsgDlgType::mtError;
    question.Buttons = {mrOk, mrCancel};
    question.DefaultButton = mrOk;
    question.CancelResult = mrCancel;
    // Any answer but OK leaves the record and the input table as they are.
    if (ShowDialog(question) == mrOk) {
        ResetInputTable();
        Button2->Click();
    }
}

void TForm1::sSpeedButton2Click(TObject*) {
    Button4->Click();
    // The hint follows every undo, even one on an empty record.
    CoolTrayIcon1->ShowBalloonHint("Tallyfox", "Undo success.", TBalloonIcon::Info, 10);
}

void TForm1::sSpeedButton8Click(TObject*) {
    Button3->Click();
    CoolTrayIcon1->ShowBalloonHint("Tallyfox", "Redo success.", TBalloonIcon::Info, 10);
}

void TForm1::Image184MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Img(184)->Picture().LoadFromFile("pics\\undo2down.png");
}

void TForm1::Image184MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    // The action runs on release, after the pressed picture is swapped back.
    Img(184)->Picture().LoadFromFile("pics\\undo2.png");
    sSpeedButton[2]->Click();
}

void TForm1::Image185MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Img(185)->Picture().LoadFromFile("pics\\redo2down.png");
}

void TForm1::Image185MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Img(185)->Picture().LoadFromFile("pics\\redo2.png");
    sSpeedButton[8]->Click();
}

}  // namespace tracker
