// The recognizer page: Recognize, the blinking OK and its confirmation, teaching through the
// number dialog, and the position arrows.
#include <array>

#include "common/spin.h"
#include "recognizer/capture.h"
#include "recognizer/casino_tables.h"
#include "recognizer/form2.h"
#include "tracker/form1.h"

namespace tracker {

using namespace vcl;

namespace {

constexpr TColor kOkRestColour = 32768;  // green
constexpr TColor kBlinkOdd = 255;        // red
constexpr TColor kBlinkEven = 0;         // black

// kArrows index i belongs to Image(186 + i); command is the sSpeedButton index its release clicks.
struct Arrow {
    const char* pressed;
    const char* normal;
    int command;  // sSpeedButton number
};
// Image186 up, Image187 down, Image188 left, Image189 right.
constexpr std::array<Arrow, 4> kArrows{{
    {"pics\\up2down.png", "pics\\up2.png", 3},
    {"pics\\down2down.png", "pics\\down2.png", 4},
    {"pics\\left2down.png", "pics\\left2.png", 6},
    {"pics\\right2down.png", "pics\\right2.png", 5},
}};

}  // namespace

// Offsets come from the selected table (0, 0 with none); the repaint shows the new pixels at once.
void TForm1::sButton4Click(TObject*) {
    const auto [x, y] = recognizer::CaptureOffsets(*this);
    recognizer::CaptureAt(*this, x, y);
    Repaint();
}

// Works only in state 1. The capture must run first because Button13 and Button14 both rewrite
// temp.bmp from the capture picture. Button13 puts the best number in label 16, and Button14 puts
// the signature in Edit[11]. The number then shows on button 7 in state 2.
void TForm1::sSpeedButton1Click(TObject*) {
    if (RecognizerState != 1) return;
    sButton4->Click();
    Button13->Click();
    Button14->Click();
    RecognizerState = 2;
    sSpeedButton[7]->SetCaption(Lbl(16)->Caption());
    sSpeedButton[1]->Hide();
    sSpeedButton[7]->Show();
    Timer1->SetEnabled(true);
}

// Odd counts give red and even counts black, so the caption alternates every tick until
// sSpeedButton7Click stops the timer.
void TForm1::Timer1Timer(TObject*) {
    ++BlinkCounter;
    sSpeedButton[7]->SetFontColor(BlinkCounter % 2 != 0 ? kBlinkOdd : kBlinkEven);
}

// In state 2, clicks the entry button of the recognized number. It then runs Button1, 5, 6 and 7
// with label 269 set to 1..4 in turn, restores the label's earlier caption, and returns the page
// to state 1.
void TForm1::sSpeedButton7Click(TObject*) {
    if (RecognizerState != 2) return;
    if (TSpeedButton* entry = EntryButton(Lbl(16)->Caption())) entry->Click();
    const String selected = Lbl(269)->Caption();
    Lbl(269)->SetCaption("1");
    Button1->Click();
    Lbl(269)->SetCaption("2");
    Button5->Click();
    Lbl(269)->SetCaption("3");
    Button6->Click();
    Lbl(269)->SetCaption("4");
    Button7->Click();
    Lbl(269)->SetCaption(selected);
    Indicators[4] = "V";
    Img(134)->Hide();
    CoolTrayIcon1->ShowBalloonHint("Tallyfox", GetLangText("ballon"), TBalloonIcon::Info, 10);
    RecognizerState = 1;
    sSpeedButton[7]->SetCaption("OK");
    sSpeedButton[7]->SetFontColor(kOkRestColour);
    Timer1->SetEnabled(false);
    sSpeedButton[1]->Show();
    sSpeedButton[7]->Hide();
}

// DialogAnswer holds "MONEY" while no answer is pending; the dialog replaces it with a number or
// "CLOSED". A valid spin value shows on label 16 and button 7, and it is stored in the selected
// table unless it is "00". The stored files are saved in every case. "MONEY" is restored last, so
// the next opening starts without an answer.
void TForm1::sButton6Click(TObject*) {
    if (NumberDialog) NumberDialog->ShowModal();
    // Left without an answer (the application ended while it was open): as if closed.
    if (DialogAnswer == "MONEY") DialogAnswer = "CLOSED";
    const String answer = DialogAnswer;
    if (common::IsSpinValue(answer)) {
        Lbl(16)->SetCaption(answer);
        sSpeedButton[7]->SetCaption(answer);
        if (answer != "00") recognizer::StoreSignature(*this, common::SpinNumber(answer));
    }
    SaveStoredFiles();
    DialogAnswer = "MONEY";
}

// Steps the offsets and captures again at once, so the picture follows each arrow press.
void TForm1::ArrowCommand(int dx, int dy) {
    if (SelectedCasinoTable == 0) return;
    recognizer::OffsetStep(*this, dx, dy);
    const auto [x, y] = recognizer::CaptureOffsets(*this);
    recognizer::CaptureAt(*this, x, y);
}

void TForm1::ArrowMouseDown(int arrow) {
    // at() throws for an arrow outside 0..3, so only Image186..Image189 are touched.
    Img(186 + arrow)->Picture().LoadFromFile(kArrows.at(size_t(arrow)).pressed);
}

void TForm1::ArrowMouseUp(int arrow) {
    const Arrow& a = kArrows.at(size_t(arrow));
    // The command click runs before the normal picture comes back.
    sSpeedButton[size_t(a.command)]->Click();
    Img(186 + arrow)->Picture().LoadFromFile(a.normal);
}

}  // namespace tracker
