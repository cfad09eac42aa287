// Start-up, shutdown, the settings lines and the handler bindings of the main window.
#include "tracker/form1.h"

#include "common/program_files.h"
#include "tracker/tables.h"

namespace tracker {

using namespace vcl;

// BindHandlers dereferences the control pointers it binds, and all of them are declared nullptr,
// so it has to run after BuildDesign has filled them.
TForm1::TForm1(TComponent* owner) : TForm(owner) {
    BuildDesign();
    BindHandlers();
    // Both events are assigned before DoCreate, so the start-up steps in FormCreate run at
    // construction, and the close check is in place from then on.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    // A save killed half-way left its temporary file beside the stored files; nothing else
    // would ever remove it.
    RemoveStaleSaveFiles(".");
    DoCreate();
}

TForm1::~TForm1() = default;

namespace {

// Index 0 belongs to Memo1 and indices 1 to 4 belong to CasinoMemo[1..4]. StoredFileOurs uses the
// same indices.
const char* const kStoredFiles[5] = {"settings.txt", "casi1.txt", "casi2.txt", "casi3.txt", "casi4.txt"};

// Asked at a close whose save failed: Yes ends the program with the files as they are, No (also
// Escape) keeps the window.
DialogRequest CloseWithoutSavingQuestion(const EFCreateError& e) {
    DialogRequest question;
    question.Title = Application->Title;
    // The message combines the file name taken from the error with the system text for its error
    // code.
    question.Text = "The file \"" + e.FileName + "\" could not be saved: " + SysErrorText(e.ErrorCode) +
                    ".\n\nClose without saving?";
    question.Type = TMsgDlgType::mtConfirmation;
    question.Buttons = {mrYes, mrNo};
    // Setting both the default and the cancel result to No means that Enter, like Escape, keeps
    // the window open.
    question.DefaultButton = mrNo;
    question.CancelResult = mrNo;
    return question;
}

}  // namespace

// The flag is set only after the load returns. A load that throws leaves the file marked as not
// ours, so SaveStoredFiles later keeps the file on disk instead of overwriting it with the
// design's lines.
void TForm1::LoadStoredFile(int i) {
    TMemo* memo = i == 0 ? Memo1 : CasinoMemo[size_t(i)];
    memo->Lines().LoadFromFile(kStoredFiles[i]);
    StoredFileOurs[size_t(i)] = true;
}

void TForm1::SaveStoredFiles() {
    for (int i = 0; i < 5; ++i) {
        // For example, if casi3.txt exists but failed to load, it is skipped. If it does not
        // exist, it is created from the memo's current lines.
        if (!StoredFileOurs[size_t(i)] && PathExists(kStoredFiles[i])) continue;
        const TMemo* memo = i == 0 ? Memo1 : CasinoMemo[size_t(i)];
        // If a save throws, the loop stops there: later files are not written and this file's flag
        // stays as it was. FormCloseQuery catches EFCreateError.
        memo->Lines().SaveToFile(kStoredFiles[i]);
        StoredFileOurs[size_t(i)] = true;
    }
}

// Both accessors forward to Memo1's lines. The settings therefore live in Memo1 and reach disk
// only through SaveStoredFiles.
String TForm1::SettingsLine(int i) const { return Memo1->Lines().Line(i); }

void TForm1::SetSettingsLine(int i, const String& s) { Memo1->Lines().SetLine(i, s); }

void TForm1::FormCreate(TObject*) {
    // 1
    DialogAnswer = "MONEY";
    RecognizerState = 1;
    WebBrowser1->SetHeight(445);
    // 2
    for (int i = 0; i < 5; ++i) LoadStoredFile(i);
    // 3
    for (int i = 0; i < 4; ++i) Edit[size_t(5 + i)]->SetText(SettingsLine(42 + i));
    for (int i = 0; i < 4; ++i) Edit[size_t(1 + i)]->SetText(SettingsLine(42 + i));
    Edit[9]->SetText(SettingsLine(48));
    Edit[10]->SetText(SettingsLine(49));
    lblAffiliate->SetCaption(SettingsLine(46));
    // This is set only after every settings line above has been applied. If any of those steps
    // throws, the flag stays false.
    SettingsApplied = true;
    // 4: exactly as the English flag does.
    FlagMouseDown(2);
    // 5
    AlwaysOnTop = 0;
    Compactness = 0;
    OutsideCounters.fill(0);
    // 6
    static const char* movies[4] = {"\\Brindlemoor\\pics\\_varnel.swf", "\\Brindlemoor\\pics\\_tresmond.swf",
                                    "\\Brindlemoor\\pics\\_fallow.swf", "\\Brindlemoor\\pics\\_corbelle.swf"};
    // Slot s takes movies[s - 1], appended to the program files folder.
    for (int s = 1; s <= 4; ++s) ShockwaveFlashEx[size_t(s)]->SetMovie(GetProgramFilesDir() + movies[s - 1]);
    // 7
    SetHeight(683);
    DoubleBuffered = true;
    // Only Edit5 to Edit8, the mirrored copies, get the dark grey colour.
    for (int i = 5; i <= 8; ++i) Edit[size_t(i)]->SetColor(clDarkGrey);
    // 8
    ShowPage(Page::Statistics, false);
    ShowPage(Page::Settings, false);
    ShowPage(Page::Recognizer, false);
    // Of the four pages, only Strategies is visible at start.
    ShowPage(Page::Strategies, true);
    // 9
    SetLeft(Screen.Width() / 2 - Width() / 2);
    // Centring uses the height set in step 7. For example, on a 1080-pixel-high screen: 1080 / 2 -
    // 683 / 2 = 540 - 341 = 199.
    SetTop(Screen.Height() / 2 - Height() / 2);
    // 10
    ComboBox1->SetItemIndex(0);
    // 11
    for (TLabel* l : {labelStrategies, labelStatistics, LabelHelp}) l->SetFontColor(clYellowGreen);
    // Lbl uses at(), so n must be below 270. This loop covers the 38 labels 217 to 254.
    for (int n = 217; n <= 254; ++n) Lbl(n)->SetFontColor(clYellowGreen);
    for (int s = 1; s <= 4; ++s) TextLink(s)->SetFontColor(clYellowGreen);
    // 12
    for (const auto& c : StatsCells()) Img(c.image)->Hide();
    // 13
    Indicators.fill("X");
    // 14
    for (int s = 1; s <= 4; ++s) {
        TextLink(s)->SetTop(808);
        FlashBanner(s)->SetTop(700);
        GifBanner(s)->SetTop(700);
    }
    // Each slot's three controls are positioned first and then hidden. Nothing in this file shows
    // them again.
    for (int s = 1; s <= 4; ++s) {
        TextLink(s)->Hide();
        FlashBanner(s)->Hide();
        GifBanner(s)->Hide();
    }
    // 15
    WebBrowser1->Navigate(ExeDir() + "help.htm");
}

void TForm1::FormCloseQuery(TObject*, bool& canClose) {
    // Window position and language are written on every close. The edit values below are written
    // only when SettingsApplied is true.
    SetSettingsLine(39, IntToStr(Top()));
    SetSettingsLine(40, IntToStr(Left()));
    SetSettingsLine(41, IntToStr(Language));
    if (SettingsApplied) {
        for (int i = 0; i < 4; ++i) SetSettingsLine(42 + i, Edit[size_t(1 + i)]->Text());
    }
    // A fetched mode may hold line breaks; they must not shift the later lines.
    String mode = Feed.Mode;
    for (char& c : mode)
        if (c == '\r' || c == '\n') c = ' ';
    SetSettingsLine(47, mode);
    if (SettingsApplied) {
        SetSettingsLine(48, Edit[9]->Text());
        SetSettingsLine(49, Edit[10]->Text());
    }
    try {
        SaveStoredFiles();
    } catch (const EFCreateError& e) {
        // The error as always; then the player may end the program without saving rather than
        // be kept in it until the fault is mended.
        Application->ShowException(e);
        // Only Yes closes the window. Flags of files saved before the failure stay set, so a later
        // close writes those files again.
        canClose = ShowDialog(CloseWithoutSavingQuestion(e)) == mrYes;
        return;
    }
    // Reached only when all five files are saved or skipped.
    canClose = true;
}

// The mirror runs one way only. Edits to Edit1 to Edit4 do not flow back, and the close saves
// Edit1 to Edit4.
void TForm1::Edit5Change(TObject*) { Edit[1]->SetText(Edit[5]->Text()); }
void TForm1::Edit6Change(TObject*) { Edit[2]->SetText(Edit[6]->Text()); }
void TForm1::Edit7Change(TObject*) { Edit[3]->SetText(Edit[7]->Text()); }
void TForm1::Edit8Change(TObject*) { Edit[4]->SetText(Edit[8]->Text()); }

void TForm1::BindHandlers() {
    // Each helper wraps a member function pointer in a lambda that captures this and the pointer,
    // and forwards the event's arguments to it.
    auto click = [this](TControl* c, void (TForm1::*h)(TObject*)) {
        c->OnClick = [this, h](TObject* s) { (this->*h)(s); };
    };
    auto down = [this](TControl* c, void (TForm1::*h)(TObject*, TMouseButton, TShiftState, int, int)) {
        c->OnMouseDown = [this, h](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            (this->*h)(s, b, sh, x, y);
        };
    };
    auto up = [this](TControl* c, void (TForm1::*h)(TObject*, TMouseButton, TShiftState, int, int)) {
        c->OnMouseUp = [this, h](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            (this->*h)(s, b, sh, x, y);
        };
    };
    // anyDown and anyUp discard the mouse arguments and run the captured action. Handlers that
    // only need a number can use them.
    auto anyDown = [](TControl* c, std::function<void()> action) {
        c->OnMouseDown = [action](TObject*, TMouseButton, TShiftState, int, int) { action(); };
    };
    auto anyUp = [](TControl* c, std::function<void()> action) {
        c->OnMouseUp = [action](TObject*, TMouseButton, TShiftState, int, int) { action(); };
    };

    // Settings mirror.
    Edit[5]->OnChange = [this](TObject* s) { Edit5Change(s); };
    Edit[6]->OnChange = [this](TObject* s) { Edit6Change(s); };
    Edit[7]->OnChange = [this](TObject* s) { Edit7Change(s); };
    Edit[8]->OnChange = [this](TObject* s) { Edit8Change(s); };

    // Spin record and entry.
    click(Button11, &TForm1::Button11Click);
    click(Button12, &TForm1::Button12Click);
    Memo3->OnChange = [this](TObject* s) { Memo3Change(s); };
    richeditMain->OnEnter = [this](TObject* s) { richeditMainEnter(s); };
    // k is captured by value, so each of the 38 buttons passes its own number: 37 for "0" and 38
    // for "00".
    for (int k = 1; k <= 38; ++k) SpeedButton[size_t(k)]->OnClick = [this, k](TObject*) { SpeedButtonClick(k); };

    // Input table.
    for (const auto& c : InputCells()) {
        // Entries with a negative number get no binding in this loop.
        if (c.number < 0) continue;
        const int n = c.number;
        anyDown(Img(c.image), [this, n] { InputCellMouseDown(n); });
    }
    down(Img(17), &TForm1::Image17MouseDown);
    click(Button9, &TForm1::Button9Click);
    down(Img(14), &TForm1::Image14MouseDown);
    up(Img(14), &TForm1::Image14MouseUp);
    down(Img(13), &TForm1::Image13MouseDown);
    up(Img(13), &TForm1::Image13MouseUp);
    down(Img(12), &TForm1::Image12MouseDown);
    up(Img(12), &TForm1::Image12MouseUp);

    // Languages.
    for (int k = 1; k <= 6; ++k) anyDown(Img(122 + k), [this, k] { FlagMouseDown(k); });

    // Strategies.
    click(Button1, &TForm1::Button1Click);
    click(Button5, &TForm1::Button5Click);
    click(Button6, &TForm1::Button6Click);
    click(Button7, &TForm1::Button7Click);
    click(Button8, &TForm1::Button8Click);
    for (int k = 1; k <= 5; ++k) anyDown(Img(116 + k), [this, k] { SelectStrategyMenuItem(k); });
    // Labels 201 to 204 cover menu items 1 to 4 only. Item 5 is reachable only through Image121.
    for (int k = 1; k <= 4; ++k) anyDown(Lbl(200 + k), [this, k] { SelectStrategyMenuItem(k); });

    // Undo, redo, reset.
    click(Button2, &TForm1::Button2Click);
    click(Button4, &TForm1::Button4Click);
    click(Button3, &TForm1::Button3Click);
    click(sSpeedButton[2], &TForm1::sSpeedButton2Click);
    click(sSpeedButton[8], &TForm1::sSpeedButton8Click);
    down(Img(184), &TForm1::Image184MouseDown);
    up(Img(184), &TForm1::Image184MouseUp);
    down(Img(185), &TForm1::Image185MouseDown);
    up(Img(185), &TForm1::Image185MouseUp);

    // Tabs, options, statistics.
    anyDown(Img(114), [this] { SelectTab(Page::Strategies); });
    anyDown(Lbl(200), [this] { SelectTab(Page::Strategies); });
    anyDown(Img(129), [this] { SelectTab(Page::Settings); });
    anyDown(Lbl(17), [this] { SelectTab(Page::Settings); });
    anyDown(Img(115), [this] { SelectTab(Page::Statistics); });
    anyDown(Lbl(18), [this] { SelectTab(Page::Statistics); });
    // Three tabs each have an image and a label. The Recognizer tab is bound only through
    // Image110.
    anyDown(Img(110), [this] { SelectTab(Page::Recognizer); });
    click(Lbl(5), &TForm1::Label5Click);
    click(labelStatistics, &TForm1::labelStatisticsClick);
    down(Lbl(262), &TForm1::Label262MouseDown);
    down(Lbl(263), &TForm1::Label263MouseDown);
    down(Lbl(2), &TForm1::Label2MouseDown);
    const auto& stats = StatsCells();
    for (size_t i = 0; i < stats.size(); ++i) {
        // The handler receives the cell's position in StatsCells, not its image number. For
        // example, stats[0] yields cell 0.
        const int cell = static_cast<int>(i);
        anyDown(Img(stats[i].image), [this, cell] { StatsCellMouseDown(cell); });
    }

    // Recognizer.
    click(Button14, &TForm1::Button14Click);
    click(Button13, &TForm1::Button13Click);
    click(sButton4, &TForm1::sButton4Click);
    click(sSpeedButton[1], &TForm1::sSpeedButton1Click);
    click(sSpeedButton[7], &TForm1::sSpeedButton7Click);
    click(sButton6, &TForm1::sButton6Click);
    sComboBox1->OnChange = [this](TObject* s) { sComboBox1Change(s); };
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    // Buttons 3 and 4 step up and down. Button 6 steps left and button 5 steps right, the reverse
    // of their numeric order.
    sSpeedButton[3]->OnClick = [this](TObject*) { ArrowCommand(0, -1); };
    sSpeedButton[4]->OnClick = [this](TObject*) { ArrowCommand(0, 1); };
    sSpeedButton[6]->OnClick = [this](TObject*) { ArrowCommand(-1, 0); };
    sSpeedButton[5]->OnClick = [this](TObject*) { ArrowCommand(1, 0); };
    for (int a = 0; a < 4; ++a) {
        // Images 186 to 189 are arrows 0 to 3, each bound for both press and release.
        anyDown(Img(186 + a), [this, a] { ArrowMouseDown(a); });
        anyUp(Img(186 + a), [this, a] { ArrowMouseUp(a); });
    }

    // Promotion.
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };
    for (int s = 1; s <= 4; ++s) {
        // All three controls of a slot pass the same slot number, 1 to 4.
        TextLink(s)->OnClick = [this, s](TObject*) { TextLinkClick(s); };
        FlashBanner(s)->OnClick = [this, s](TObject*) { FlashBannerClick(s); };
        GifBanner(s)->OnClick = [this, s](TObject*) { GifBannerClick(s); };
    }
    click(labelStrategies, &TForm1::labelStrategiesClick);
    click(LabelHelp, &TForm1::LabelHelpClick);
}

}  // namespace tracker
