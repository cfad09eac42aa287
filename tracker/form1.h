// The assistant's main window. Its controls double as the data stores and commands that the
// handlers share; the handlers live with their subsystem (tracker/, recognizer/, promotion/).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "promotion/feed_fetch.h"
#include "promotion/shockwave_ex.h"
#include "vcl/forms.h"
#include "vcl/http.h"

namespace recognizer {
class TForm2;
}

namespace tracker {

using vcl::String;
using vcl::TButton;
using vcl::TComboBox;
using vcl::TEdit;
using vcl::TImage;
using vcl::TLabel;
using vcl::TMemo;
using vcl::TMouseButton;
using vcl::TObject;
using vcl::TRichEdit;
using vcl::TShiftState;
using vcl::TSpeedButton;
using vcl::TTimer;

// Colours the handlers write.
inline constexpr vcl::TColor clYellowGreen = 2873279;  // red 191, green 215, blue 43
inline constexpr vcl::TColor clDarkGrey = 4671303;

// The four pages of the window.
enum class Page { Strategies, Settings, Statistics, Recognizer };

// What the promotion feed writes; empty at start.
struct FeedState {
    String Mode;
    std::array<String, 4> TrackingAddress;  // by slot 1..4 (index 0..3)
    std::array<String, 4> LinkCaption;
    std::array<String, 4> BannerSelector;
    std::array<String, 4> ShowFlag;
};

class TForm1 : public vcl::TForm {
public:
    // Builds the window's design, binds the handlers and runs FormCreate under the
    // application's guard (an error stops it there and the window keeps its design values).
    explicit TForm1(vcl::TComponent* owner);
    ~TForm1() override;

    // Typed lookup of a control by its name; nullptr when there is none.
    template <class T = vcl::TControl>
    T* Find(const String& name) const {
        auto it = index_.find(name);
        return it == index_.end() ? nullptr : dynamic_cast<T*>(it->second);
    }
    TLabel* Lbl(int n) const { return labels_.at(static_cast<size_t>(n)); }
    TImage* Img(int n) const { return images_.at(static_cast<size_t>(n)); }

    // ---- program-wide variables -------------------------------------------------------------
    int Language = 0;         // 1..6, 0 before SetLanguage
    int RecognizerState = 0;  // 1 idle, 2 waiting for confirmation
    uint8_t Compactness = 0;
    uint8_t AlwaysOnTop = 0;
    uint8_t RouletteType = 0;  // 0 American, 1 European
    // 1-18, 19-36, odd, even, three dozens, three columns.
    std::array<int32_t, 10> OutsideCounters{};
    std::array<String, 5> Indicators;  // s1..s5
    uint8_t S5Side = 0;               // 0: next sector on the right
    FeedState Feed;
    promotion::FeedFetch FeedRequests;  // the feed run's requests, off the window's thread
    int BlinkCounter = 0;
    int SelectedCasinoTable = 0;           // 0 none, 1..4
    std::array<int32_t, 37> SignatureSet{};  // signatures of 0..36
    // Set when FormCreate applied the settings values (step 3); the close writes lines 42 to
    // 45, 48 and 49 only then, so a start that stopped earlier cannot overwrite them.
    bool SettingsApplied = false;
    // Per stored file (0 "settings.txt", 1..4 "casi1.txt".."casi4.txt"): its memo holds what the
    // file holds, because it was read or written in this run.
    std::array<bool, 5> StoredFileOurs{};

    // The number dialog's answer ("MONEY" while idle).
    String DialogAnswer;
    recognizer::TForm2* NumberDialog = nullptr;

    // ---- start-up and shutdown (tracker/form1.cpp) ----------------------------------------
    void FormCreate(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void Edit5Change(TObject*);
    void Edit6Change(TObject*);
    void Edit7Change(TObject*);
    void Edit8Change(TObject*);
    // Settings lines: a line past the end reads empty; writing one that does not exist
    // adds nothing.
    String SettingsLine(int i) const;
    void SetSettingsLine(int i, const String& s);
    // The settings file and the four casino tables, loaded whole at start and saved whole at
    // close and by the teach command, in this order.
    void LoadStoredFile(int i);
    // Saves the five files in order. One that is there but was never read in this run keeps
    // its content: its memo holds only the design's lines.
    void SaveStoredFiles();

    // ---- spin record and entry (tracker/spin_record.cpp) -----------------------------------
    void AddSmallLine(TRichEdit* edit, const String& text, vcl::TColor colour);
    void AddHistoryLine(TRichEdit* edit, const String& text, vcl::TColor colour);
    void Button11Click(TObject*);  // history scroll
    void Button12Click(TObject*);  // totals sync
    void Memo3Change(TObject*);
    void richeditMainEnter(TObject*);
    // SpeedButton1Click .. SpeedButton38Click: n = 1..36, 37 ("0"), 38 ("00").
    void SpeedButtonClick(int n);
    // The entry command of a spin value ("0", "00", "1".."36"), or nullptr.
    TSpeedButton* EntryButton(const String& spin) const;

    // ---- input table (tracker/input_table.cpp) --------------------------------------------
    void ResetInputTable();
    // Image18MouseDown and Image20MouseDown .. Image57MouseDown: the number n (0..36) of
    // the pressed cell.
    void InputCellMouseDown(int n);
    void Image17MouseDown(TObject*, TMouseButton, TShiftState, int, int);
    void Button9Click(TObject*);
    void Image14MouseDown(TObject*, TMouseButton, TShiftState, int, int);
    void Image14MouseUp(TObject*, TMouseButton, TShiftState, int, int);
    void Image13MouseDown(TObject*, TMouseButton, TShiftState, int, int);
    void Image13MouseUp(TObject*, TMouseButton, TShiftState, int, int);
    void Image12MouseDown(TObject*, TMouseButton, TShiftState, int, int);

    // ---- texts and languages (tracker/texts.cpp, tracker/language.cpp) ---------------------
    String GetLangText(const String& key) const;
    String FormatDropCount(const String& name, int32_t count) const;
    void SetLanguage(int lang);
    void ApplyLanguageTexts(int lang);
    // The design's captions and hints of the texts the language switch writes (the Russian
    // texts, with the language number left at 0); run once while the design is built.
    void ApplyDesignTexts();
    // Image123MouseDown .. Image128MouseDown: the flag of language k.
    void FlagMouseDown(int lang);

    // ---- highlight table and strategies (tracker/highlight.cpp, tracker/strategies.cpp) ----
    // Element codes of the highlight table: 0..36 numbers, and these outside cells.
    enum Cell : int {
        cDoubleZero = 37, c1to18, cEven, cRed, cBlack, cOdd, c19to36,
        cDozen1, cDozen2, cDozen3, cColumn1, cColumn2, cColumn3, cCellCount
    };
    void LightCell(int cell);    // raises for the four cells without a lit look
    void UnlightCell(int cell);
    void UnlightAllCells();
    void Button1Click(TObject*);  // s1
    void Button5Click(TObject*);  // s2
    void Button6Click(TObject*);  // s3
    void Button7Click(TObject*);  // s4
    void Button8Click(TObject*);  // s5
    static double PrefixMatchPercent(const String& a, const String& b);
    // Image117MouseDown .. Image121MouseDown and Label201MouseDown .. Label204MouseDown.
    void SelectStrategyMenuItem(int k);

    // ---- undo, redo, reset, spin message (tracker/undo.cpp, tracker/spin_message.cpp) ------
    void Button2Click(TObject*);  // reset
    void Button4Click(TObject*);  // undo
    void Button3Click(TObject*);  // redo
    void Image12MouseUp(TObject*, TMouseButton, TShiftState, int, int);
    void sSpeedButton2Click(TObject*);
    void sSpeedButton8Click(TObject*);
    void Image184MouseDown(TObject*, TMouseButton, TShiftState, int, int);
    void Image184MouseUp(TObject*, TMouseButton, TShiftState, int, int);
    void Image185MouseDown(TObject*, TMouseButton, TShiftState, int, int);
    void Image185MouseUp(TObject*, TMouseButton, TShiftState, int, int);
    void WMCopyData(const vcl::TCopyData& data) override;

    // ---- pages, tabs, options, statistics (tracker/pages.cpp, tabs.cpp, options.cpp,
    //      statistics.cpp) ---------------------------------------------------------------------
    void ShowPage(Page page, bool visible);
    void SelectTab(Page tab);
    void labelStatisticsClick(TObject*);
    void Label5Click(TObject*);
    void Label262MouseDown(TObject*, TMouseButton, TShiftState, int, int);
    void Label263MouseDown(TObject*, TMouseButton, TShiftState, int, int);
    void Label2MouseDown(TObject*, TMouseButton, TShiftState, int, int);
    void ResetStatsCells();
    // Image132MouseDown .. Image183MouseDown: cell index into the statistics table (0..49).
    void StatsCellMouseDown(int cell);

    // ---- recognizer (recognizer/*.cpp) ------------------------------------------------------
    void Button14Click(TObject*);    // signature
    void Button13Click(TObject*);    // matching
    void sButton4Click(TObject*);    // test
    void sSpeedButton1Click(TObject*);  // Recognize
    void sSpeedButton7Click(TObject*);  // OK
    void Timer1Timer(TObject*);
    void sButton6Click(TObject*);    // Teach!
    void sComboBox1Change(TObject*);
    // sSpeedButton3Click .. sSpeedButton6Click: dx, dy of the offset step.
    void ArrowCommand(int dx, int dy);
    // Image186 .. Image189 (0 up, 1 down, 2 left, 3 right).
    void ArrowMouseDown(int arrow);
    void ArrowMouseUp(int arrow);

    // ---- promotion (promotion/*.cpp) --------------------------------------------------------
    void Timer2Timer(TObject*);
    void StoreFeedFile(size_t file, const String& body);  // one answer of a run
    void ArrangeFeedRow();                                 // after a complete run
    // LabelVarnelClick, LabelTresmondClick, LabelFallowinClick, LabelCasinoClick: slot 1..4.
    void TextLinkClick(int slot);
    // ShockwaveFlashEx1Click .. ShockwaveFlashEx4Click.
    void FlashBannerClick(int slot);
    // Image190Click .. Image193Click.
    void GifBannerClick(int slot);
    void labelStrategiesClick(TObject*);
    void LabelHelpClick(TObject*);
    // The twelve promotion controls of a slot 1..4.
    TLabel* TextLink(int slot) const;
    promotion::TShockwaveFlashEx* FlashBanner(int slot) const;
    TImage* GifBanner(int slot) const;

    // ---- controls named in the handlers -----------------------------------------------------
    TRichEdit *richeditMain = nullptr, *RichEdit1 = nullptr, *RichEdit2 = nullptr,
              *RichEdit3 = nullptr;
    TMemo *Memo1 = nullptr, *Memo2 = nullptr, *Memo3 = nullptr, *Memo4 = nullptr;
    std::array<TMemo*, 5> CasinoMemo{};  // [1..4] = Memo5 .. Memo8
    std::array<TEdit*, 12> Edit{};       // [1..11] = Edit1 .. Edit11
    std::array<TSpeedButton*, 39> SpeedButton{};  // [1..38]
    TButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr,
            *Button5 = nullptr, *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr,
            *Button9 = nullptr, *Button11 = nullptr, *Button12 = nullptr, *Button13 = nullptr,
            *Button14 = nullptr;
    TButton *sButton4 = nullptr, *sButton6 = nullptr;
    std::array<TSpeedButton*, 9> sSpeedButton{};  // [1..8]
    TComboBox *ComboBox1 = nullptr, *sComboBox1 = nullptr;
    TLabel *labelPodskazka = nullptr, *labelPodskazkaText = nullptr, *labelStrategies = nullptr,
           *labelStatistics = nullptr, *LabelHelp = nullptr, *labelLanguage = nullptr,
           *lblAffiliate = nullptr;
    vcl::TWebBrowser* WebBrowser1 = nullptr;
    std::array<promotion::TShockwaveFlashEx*, 5> ShockwaveFlashEx{};  // [1..4]
    std::array<TLabel*, 5> PromoLink{};  // [1..4] LabelVarnel, LabelTresmond, LabelFallowin, LabelCasino
    TTimer *Timer1 = nullptr, *Timer2 = nullptr;
    vcl::TIdHTTP* IdHTTP1 = nullptr;
    vcl::TTrayIcon* CoolTrayIcon1 = nullptr;

private:
    void BuildDesign();
    void BindHandlers();
    template <class T>
    T* Add(const String& name, int left, int top, int width, int height, bool visible = true);

    std::unordered_map<String, vcl::TControl*> index_;
    std::array<TLabel*, 270> labels_{};   // Label1 .. Label269 by number (nullptr: none)
    std::array<TImage*, 194> images_{};   // Image1 .. Image193 by number
};

}  // namespace tracker
