// TEMPORARY while the subsystems are being written: weak placeholders so the library links.
// Each real handler overrides its placeholder. This file is removed once all exist.
#include "recognizer/form2.h"
#include "tracker/form1.h"

namespace tracker {

namespace { [[noreturn]] void Missing(const char* what) { throw vcl::Exception(std::string("not built yet: ") + what); } }

// Every member below is a weak definition: when a non-weak definition of the same member is linked
// into the program, the linker uses that one and drops this body. A void member that stays weak
// calls Missing. Missing never returns; it throws vcl::Exception with "not built yet: " followed
// by the member's name, so the caller unwinds at that point instead of carrying on.
__attribute__((weak)) void TForm1::AddSmallLine(TRichEdit*, const String&, vcl::TColor) { Missing("AddSmallLine"); }
__attribute__((weak)) void TForm1::AddHistoryLine(TRichEdit*, const String&, vcl::TColor) { Missing("AddHistoryLine"); }
__attribute__((weak)) void TForm1::Button11Click(TObject*) { Missing("Button11Click"); }
__attribute__((weak)) void TForm1::Button12Click(TObject*) { Missing("Button12Click"); }
__attribute__((weak)) void TForm1::Memo3Change(TObject*) { Missing("Memo3Change"); }
__attribute__((weak)) void TForm1::richeditMainEnter(TObject*) { Missing("richeditMainEnter"); }
__attribute__((weak)) void TForm1::SpeedButtonClick(int) { Missing("SpeedButtonClick"); }
// Image12MouseUp calls this directly once the user confirms. While only this weak body is linked,
// the throw comes before Button2 is clicked, so confirming leaves the record as it was.
__attribute__((weak)) void TForm1::ResetInputTable() { Missing("ResetInputTable"); }
__attribute__((weak)) void TForm1::InputCellMouseDown(int) { Missing("InputCellMouseDown"); }
__attribute__((weak)) void TForm1::Image17MouseDown(TObject*, TMouseButton, TShiftState, int, int) { Missing("Image17MouseDown"); }
__attribute__((weak)) void TForm1::Button9Click(TObject*) { Missing("Button9Click"); }
__attribute__((weak)) void TForm1::Image14MouseDown(TObject*, TMouseButton, TShiftState, int, int) { Missing("Image14MouseDown"); }
__attribute__((weak)) void TForm1::Image14MouseUp(TObject*, TMouseButton, TShiftState, int, int) { Missing("Image14MouseUp"); }
__attribute__((weak)) void TForm1::Image13MouseDown(TObject*, TMouseButton, TShiftState, int, int) { Missing("Image13MouseDown"); }
__attribute__((weak)) void TForm1::Image13MouseUp(TObject*, TMouseButton, TShiftState, int, int) { Missing("Image13MouseUp"); }
__attribute__((weak)) void TForm1::Image12MouseDown(TObject*, TMouseButton, TShiftState, int, int) { Missing("Image12MouseDown"); }
__attribute__((weak)) void TForm1::SetLanguage(int) { Missing("SetLanguage"); }
__attribute__((weak)) void TForm1::ApplyLanguageTexts(int) { Missing("ApplyLanguageTexts"); }
__attribute__((weak)) void TForm1::ApplyDesignTexts() { Missing("ApplyDesignTexts"); }
__attribute__((weak)) void TForm1::FlagMouseDown(int) { Missing("FlagMouseDown"); }
__attribute__((weak)) void TForm1::LightCell(int) { Missing("LightCell"); }
__attribute__((weak)) void TForm1::UnlightCell(int) { Missing("UnlightCell"); }
// Button2Click calls this right after setting label 268 to "X". If it throws, that caption is the
// only change the reset makes.
__attribute__((weak)) void TForm1::UnlightAllCells() { Missing("UnlightAllCells"); }
__attribute__((weak)) void TForm1::Button1Click(TObject*) { Missing("Button1Click"); }
__attribute__((weak)) void TForm1::Button5Click(TObject*) { Missing("Button5Click"); }
__attribute__((weak)) void TForm1::Button6Click(TObject*) { Missing("Button6Click"); }
__attribute__((weak)) void TForm1::Button7Click(TObject*) { Missing("Button7Click"); }
__attribute__((weak)) void TForm1::Button8Click(TObject*) { Missing("Button8Click"); }
__attribute__((weak)) void TForm1::SelectStrategyMenuItem(int) { Missing("SelectStrategyMenuItem"); }
// undo.cpp gives non-weak definitions of this member and the nine after it, so in a link that
// includes that file these ten bodies are never used.
__attribute__((weak)) void TForm1::Button2Click(TObject*) { Missing("Button2Click"); }
__attribute__((weak)) void TForm1::Button4Click(TObject*) { Missing("Button4Click"); }
__attribute__((weak)) void TForm1::Button3Click(TObject*) { Missing("Button3Click"); }
__attribute__((weak)) void TForm1::Image12MouseUp(TObject*, TMouseButton, TShiftState, int, int) { Missing("Image12MouseUp"); }
__attribute__((weak)) void TForm1::sSpeedButton2Click(TObject*) { Missing("sSpeedButton2Click"); }
__attribute__((weak)) void TForm1::sSpeedButton8Click(TObject*) { Missing("sSpeedButton8Click"); }
__attribute__((weak)) void TForm1::Image184MouseDown(TObject*, TMouseButton, TShiftState, int, int) { Missing("Image184MouseDown"); }
__attribute__((weak)) void TForm1::Image184MouseUp(TObject*, TMouseButton, TShiftState, int, int) { Missing("Image184MouseUp"); }
__attribute__((weak)) void TForm1::Image185MouseDown(TObject*, TMouseButton, TShiftState, int, int) { Missing("Image185MouseDown"); }
__attribute__((weak)) void TForm1::Image185MouseUp(TObject*, TMouseButton, TShiftState, int, int) { Missing("Image185MouseUp"); }
__attribute__((weak)) void TForm1::WMCopyData(const vcl::TCopyData&) { Missing("WMCopyData"); }
__attribute__((weak)) void TForm1::SelectTab(Page) { Missing("SelectTab"); }
__attribute__((weak)) void TForm1::labelStatisticsClick(TObject*) { Missing("labelStatisticsClick"); }
__attribute__((weak)) void TForm1::Label5Click(TObject*) { Missing("Label5Click"); }
__attribute__((weak)) void TForm1::Label262MouseDown(TObject*, TMouseButton, TShiftState, int, int) { Missing("Label262MouseDown"); }
__attribute__((weak)) void TForm1::Label263MouseDown(TObject*, TMouseButton, TShiftState, int, int) { Missing("Label263MouseDown"); }
__attribute__((weak)) void TForm1::Label2MouseDown(TObject*, TMouseButton, TShiftState, int, int) { Missing("Label2MouseDown"); }
__attribute__((weak)) void TForm1::ResetStatsCells() { Missing("ResetStatsCells"); }
__attribute__((weak)) void TForm1::StatsCellMouseDown(int) { Missing("StatsCellMouseDown"); }
__attribute__((weak)) void TForm1::Button14Click(TObject*) { Missing("Button14Click"); }
__attribute__((weak)) void TForm1::Button13Click(TObject*) { Missing("Button13Click"); }
__attribute__((weak)) void TForm1::sButton4Click(TObject*) { Missing("sButton4Click"); }
__attribute__((weak)) void TForm1::sSpeedButton1Click(TObject*) { Missing("sSpeedButton1Click"); }
__attribute__((weak)) void TForm1::sSpeedButton7Click(TObject*) { Missing("sSpeedButton7Click"); }
__attribute__((weak)) void TForm1::Timer1Timer(TObject*) { Missing("Timer1Timer"); }
__attribute__((weak)) void TForm1::sButton6Click(TObject*) { Missing("sButton6Click"); }
__attribute__((weak)) void TForm1::sComboBox1Change(TObject*) { Missing("sComboBox1Change"); }
__attribute__((weak)) void TForm1::ArrowCommand(int, int) { Missing("ArrowCommand"); }
__attribute__((weak)) void TForm1::ArrowMouseDown(int) { Missing("ArrowMouseDown"); }
__attribute__((weak)) void TForm1::ArrowMouseUp(int) { Missing("ArrowMouseUp"); }
__attribute__((weak)) void TForm1::Timer2Timer(TObject*) { Missing("Timer2Timer"); }
__attribute__((weak)) void TForm1::TextLinkClick(int) { Missing("TextLinkClick"); }
__attribute__((weak)) void TForm1::FlashBannerClick(int) { Missing("FlashBannerClick"); }
__attribute__((weak)) void TForm1::GifBannerClick(int) { Missing("GifBannerClick"); }
__attribute__((weak)) void TForm1::labelStrategiesClick(TObject*) { Missing("labelStrategiesClick"); }
__attribute__((weak)) void TForm1::LabelHelpClick(TObject*) { Missing("LabelHelpClick"); }
// The members that return a value do not throw; each returns an empty or zero result and the
// caller carries on with it. GetLangText and FormatDropCount both give an empty String.
__attribute__((weak)) String TForm1::GetLangText(const String&) const { return String(); }
__attribute__((weak)) String TForm1::FormatDropCount(const String&, int32_t) const { return String(); }
// Gives a match percentage of 0 for every pair of texts.
__attribute__((weak)) double TForm1::PrefixMatchPercent(const String&, const String&) { return 0; }
// With this body no spin text finds a button. Button4Click and Button3Click test for nullptr and
// skip the click, so undo resets and enters no spin again, and redo only removes the last line of
// RichEdit3.
__attribute__((weak)) TSpeedButton* TForm1::EntryButton(const String&) const { return nullptr; }

}  // namespace tracker

namespace recognizer {
// The constructor passes owner on to vcl::TForm and keeps mainWindow in main_. The other TForm2
// members here do nothing, and Cell returns nullptr for every name.
__attribute__((weak)) TForm2::TForm2(vcl::TComponent* owner, tracker::TForm1* mainWindow) : vcl::TForm(owner), main_(mainWindow) {}
__attribute__((weak)) void TForm2::FormShow(vcl::TObject*) {}
// canClose is left as the caller set it, so this handler never stops the window from closing.
__attribute__((weak)) void TForm2::FormCloseQuery(vcl::TObject*, bool&) {}
__attribute__((weak)) void TForm2::CellClick(const vcl::String&) {}
__attribute__((weak)) vcl::TImage* TForm2::Cell(const vcl::String&) const { return nullptr; }
}  // namespace recognizer
