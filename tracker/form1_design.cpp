// The main window's design: every control with its name, place, size, look and design value.
#include <cstdio>

#include "common/deployment.h"
#include "tracker/form1.h"
#include "tracker/tables.h"

namespace tracker {

using namespace vcl;

namespace {

// Builds a font field by field so each shared constant and each one-off font fits in one
// expression. The style defaults to 0, the empty style set.
TFont MakeFont(const char* name, int height, TColor colour, TFontStyles style = 0) {
    TFont f;
    f.Name = name;
    f.Height = height;
    f.Color = colour;
    f.Style = style;
    return f;
}

// Shared fonts, each reused by several controls. Controls needing another mix build their own with
// MakeFont inside BuildDesign.
const TFont kSans11 = MakeFont("MS Sans Serif", -11, clWindowText);
const TFont kWhite13 = MakeFont("MS Sans Serif", -13, clWhite);
const TFont kWhite11 = MakeFont("MS Sans Serif", -11, clWhite);
const TFont kLink13 = MakeFont("MS Sans Serif", -13, clWhite, fsUnderline);
const TFont kSwitch13 = MakeFont("MS Sans Serif", -13, clYellowGreen, fsUnderline);
const TFont kPromoLink = MakeFont("MS Sans Serif", -16, clWindowText, fsUnderline);

// Returns the decimal number written after prefix, or -1 when name does not start with prefix, is
// the prefix alone, or has a non-digit after it. For example, "Image130" with "Image" gives 130
// and "LabelHelp" with "Label" gives -1. "labelLanguage" also gives -1, because the comparison is
// case-sensitive.
int NumberAfter(const String& name, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    if (name.compare(0, n, prefix) != 0 || name.size() == n) return -1;
    int v = 0;
    for (size_t i = n; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        v = v * 10 + (name[i] - '0');
    }
    return v;
}

}  // namespace

// Creates one control owned by the form and sets its common start state. The control takes
// whatever Font the form holds at that moment and is recorded in index_ under its name. When the
// name is LabelN or ImageN and N lies inside labels_ or images_, the control also fills slot N
// there.
template <class T>
T* TForm1::Add(const String& name, int left, int top, int width, int height, bool visible) {
    T* c = new T(this);
    c->Name = name;
    c->SetBounds(left, top, width, height);
    c->SetVisible(visible);
    c->SetFont(Font);
    // A later control with the same name overwrites this entry, so names must stay unique for
    // lookups by name.
    index_[name] = c;
    // A number beyond the array's size still registers the control by name but fills no slot. If
    // the created type is not the one the prefix names, the dynamic_cast stores null.
    if (int n = NumberAfter(name, "Label"); n >= 0 && n < int(labels_.size()))
        labels_[size_t(n)] = dynamic_cast<TLabel*>(static_cast<TControl*>(c));
    if (int n = NumberAfter(name, "Image"); n >= 0 && n < int(images_.size()))
        images_[size_t(n)] = dynamic_cast<TImage*>(static_cast<TControl*>(c));
    return c;
}

// Creates the whole window in one pass. Controls created later lie above earlier ones at the same
// place, so each overlay comes after what it covers. The design texts are written last, through
// controls found by name, so every control in the text table must already exist.
void TForm1::BuildDesign() {
    SetCaption("Tallyfox 1.0");
    BorderStyle = TBorderStyle::bsSingle;
    Color = clBtnFace;
    // Must come before any Add, because Add copies the form's Font into each new control. Controls
    // with their own look override it afterwards with SetFont.
    Font = kSans11;
    // 786 is the width of the widest frame piece, and the bottom strip at top 504 with height 155
    // ends at 659. Controls at left 800 or more, or below 659, lie outside the visible area.
    SetClientSize(786, 659);
    SetLeft(234);
    SetTop(106);
    AcceptsCopyData = true;

    // Adds a picture with a stored file reference, visible unless told otherwise. The returned
    // pointer lets callers set AutoSize, hints, cursors or transparency afterwards.
    auto picture = [this](const String& name, int left, int top, int w, int h, const String& stored,
                          bool visible = true) {
        TImage* im = Add<TImage>(name, left, top, w, h, visible);
        im->Picture().SetStored(stored);
        return im;
    };
    // Adds a label by position only: width and height start at 0, and AutoSize then fits the label
    // to its caption and font. Labels are transparent unless the last argument says otherwise.
    auto label = [this](const String& name, int left, int top, const String& caption,
                        const TFont& font, bool visible = true, bool transparent = true) {
        TLabel* l = Add<TLabel>(name, left, top, 0, 0, visible);
        l->SetFont(font);
        l->SetCaption(caption);
        l->Transparent = transparent;
        l->AutoSize = true;
        return l;
    };

    // Page backgrounds lie beneath everything else.
    picture("Image130", -14, 28, 800, 631, "stored/bg_settings.jpg");
    // The three backgrounds share one place and size, 14 pixels left of the client edge and 28
    // down. Among themselves, only creation order decides which lies on top.
    picture("Image131", -14, 28, 800, 631, "stored/bg_statistics.jpg");
    picture("Image141", -14, 28, 800, 631, "stored/bg_recognizer.jpg");

    // The strategies page frame.
    struct Piece {
        // image is the N of the name ImageN; left, top, w and h are the piece's client coordinates
        // and size.
        int image, left, top, w, h;
        const char* stored;
    };
    // Entries are not in image order (19 follows 26, for example). Each piece is named from its
    // image field, so entry order only decides how overlapping pieces stack.
    static const Piece frame[] = {
        {1, 0, 58, 496, 66, "stored/frame01.jpg"},     {2, 0, 124, 31, 198, "stored/frame02.jpg"},
        {3, 496, 58, 290, 395, "stored/frame03.jpg"},  {4, 607, 453, 179, 51, "stored/frame04.jpg"},
        {5, 0, 504, 786, 155, "stored/frame05.jpg"},   {6, 512, 126, 184, 100, "stored/frame06.jpg"},
        {7, 512, 286, 184, 106, "stored/frame07.jpg"}, {8, 696, 100, 74, 340, "stored/frame08.jpg"},
        {9, 512, 226, 184, 60, "stored/frame09.jpg"},  {10, 16, 66, 464, 24, "stored/frame10.jpg"},
        {11, 16, 94, 464, 4, "stored/frame11.jpg"},    {15, 512, 400, 184, 36, "stored/frame15.jpg"},
        {16, 496, 447, 290, 6, "stored/frame16.jpg"},  {21, 0, 322, 496, 50, "stored/frame21.jpg"},
        {26, 0, 372, 31, 132, "stored/frame26.jpg"},   {19, 462, 372, 34, 132, "stored/frame19.jpg"},
        {60, 31, 257, 33, 65, "stored/corner60.jpg"},  {67, 463, 256, 33, 66, "stored/corner67.jpg"},
    };
    for (const auto& p : frame)
        picture("Image" + IntToStr(p.image), p.left, p.top, p.w, p.h, p.stored);

    // Tab bar, header strip, strategy menu and flags.
    picture("Image114", 0, -2, 126, 30, "pics/menu2_01.jpg");
    picture("Image129", 126, -2, 126, 30, "pics/menu2_02.jpg");
    picture("Image115", 252, -2, 126, 30, "pics/menu2_02.jpg");
    picture("Image110", 378, -2, 126, 30, "pics/menu2_02.jpg");
    picture("Image116", 504, -2, 300, 30, "stored/header116.jpg");
    // Each left edge is the sum of the widths before it: 0 + 207 = 207, 207 + 158 = 365, 365 + 185
    // = 550 and 550 + 135 = 685.
    static const int menuLeft[5] = {0, 207, 365, 550, 685};
    static const int menuWidth[5] = {207, 158, 185, 135, 99};
    for (int k = 0; k < 5; ++k) {
        char file[32];
        // File numbers skip 2 to 6. k = 0 loads menu03_01, while k = 1 to 4 load menu03_07 to
        // menu03_10 into Image118 to Image121.
        std::snprintf(file, sizeof file, "pics/menu03_%02d.jpg", k == 0 ? 1 : k + 6);
        picture("Image" + IntToStr(117 + k), menuLeft[k], 28, menuWidth[k], 30, file);
    }
    picture("Image122", 770, 28, 16, 30, "stored/menuend.jpg");
    for (int k = 1; k <= 6; ++k) {
        char file[32];
        // Flag k is Image(122 + k), 16 pixels right of the one before. The first loads lang_01 and
        // the rest lang_08 to lang_12, the same files FlagMouseDown loads when language 1 is
        // chosen.
        std::snprintf(file, sizeof file, "pics/lang_%02d.jpg", k == 1 ? 1 : k + 6);
        TImage* flag = picture("Image" + IntToStr(122 + k), 679 + 16 * (k - 1), 8, 14, 11, file);
        // The loaded picture sets the final size, so 14 by 11 is only the start.
        flag->AutoSize = true;
    }

    // Highlight table and input table (pictures sized to their image).
    for (const auto& c : HighlightCells()) {
        TImage* im = picture("Image" + IntToStr(c.image), c.left, c.top, c.width, c.height,
                             "pics/" + PictureNumber(c.picture) + "u.jpg");
        im->AutoSize = true;
    }
    for (const auto& c : InputCells()) {
        TImage* im = picture("Image" + IntToStr(c.image), c.left, c.top, c.width, c.height,
                             "pics/" + PictureNumber(c.picture) + "u.jpg");
        im->AutoSize = true;
    }
    // Side by side from 496: 496 + 42 = 538, 538 + 38 = 576 and 576 + 31 = 607, where frame04
    // begins. On a press, their handlers load the d picture.
    TImage* undoPic = picture("Image14", 496, 453, 42, 51, "pics/95u.jpg");
    TImage* redoPic = picture("Image13", 538, 453, 38, 51, "pics/96u.jpg");
    TImage* resetPic = picture("Image12", 576, 453, 31, 51, "pics/97u.jpg");
    // The text table writes the hint, not a caption, of these three images.
    for (TImage* im : {undoPic, redoPic, resetPic}) im->ShowHint = true;

    // Statistics table (hidden with its page).
    for (const auto& c : StatsCells()) {
        TImage* im = picture("Image" + IntToStr(c.image), c.left, c.top, c.width, c.height,
                             "pics/" + PictureNumber(c.picture) + "u.jpg");
        im->AutoSize = true;
    }

    // The chip.
    TImage* chip = picture("Image134", 656, 128, 25, 25, "stored/chip.png", false);
    chip->Center = true;
    chip->Proportional = true;

    // Recognizer page pictures.
    TImage* capture = Add<TImage>("Image112", 680, 144, 80, 20);
    capture->AutoSize = true;
    capture->Center = true;
    TImage* example = picture("Image113", 680, 400, 80, 20, "stored/example.png");
    example->ShowHint = true;
    picture("Image184", 688, 360, 33, 25, "pics/undo2.png")->Transparent = true;
    picture("Image185", 728, 360, 33, 25, "pics/redo2.png")->Transparent = true;
    picture("Image186", 712, 184, 25, 25, "pics/up2.png");
    picture("Image187", 712, 232, 25, 25, "pics/down2.png");
    picture("Image188", 688, 208, 25, 25, "pics/left2.png");
    picture("Image189", 736, 208, 25, 25, "pics/right2.png");
    // OK lies beneath Recognize, at the same place.
    sSpeedButton[7] = Add<TSpeedButton>("sSpeedButton7", 688, 280, 69, 69);
    sSpeedButton[7]->SetFont(MakeFont("MS Sans Serif", -32, clGreen, fsBold));
    sSpeedButton[7]->SetCaption("OK");
    sSpeedButton[7]->ShowHint = true;
    // Its face is a stored glyph rather than a caption. Both buttons get their hints from
    // ApplyLanguageTexts, and only when English is chosen.
    sSpeedButton[1] = Add<TSpeedButton>("sSpeedButton1", 688, 280, 69, 69);
    sSpeedButton[1]->Glyph().SetStored("stored/recognize.png");
    sSpeedButton[1]->ShowHint = true;

    // GIF banners, visible at their design places below the main area.
    static const int gifLeft[4] = {56, 240, 432, 616};
    // These are Image190 to Image193, which GifBanner reaches as slots 1 to 4 through 189 + slot.
    // The last sits two pixels lower, at 538.
    for (int s = 0; s < 4; ++s) {
        TImage* im = picture("Image" + IntToStr(190 + s), gifLeft[s], s == 3 ? 538 : 536, 105, 105,
                             "stored/banner" + IntToStr(s + 1) + ".gif");
        im->Cursor = crHandPoint;
    }

    // Labels of the strategies page.
    label("Label205", 24, 70, "", kWhite13);
    label("Label206", 48, 339, "", kWhite13);
    label("Label207", 520, 288, "", MakeFont("MS Sans Serif", -13, clWhite, fsBold));
    // Rows 24 pixels apart. Label208 to Label211 sit at left 520, and their counts Label212 to
    // Label215 start at 0 at left 640 on the same rows.
    static const int totalTop[4] = {310, 334, 358, 382};
    for (int i = 0; i < 4; ++i) {
        label("Label" + IntToStr(208 + i), 520, totalTop[i], "", kWhite11);
        label("Label" + IntToStr(212 + i), 640, totalTop[i], "0", kWhite11);
    }
    labelPodskazka = label("labelPodskazka", 520, 134, "", MakeFont("MS Sans Serif", -13, clWhite, fsBold));
    labelPodskazkaText = label("labelPodskazkaText", 520, 160, "", kWhite13);
    // AutoSize is turned off before the bounds are fixed, so the box stays 163 by 65 and long tips
    // wrap inside it.
    labelPodskazkaText->AutoSize = false;
    labelPodskazkaText->WordWrap = true;
    // Wide enough for every tip in four lines, the most its panel holds below the heading.
    labelPodskazkaText->SetBounds(520, 160, 163, 65);
    labelStrategies = label("labelStrategies", 520, 230, "", kLink13);
    labelStrategies->Cursor = crHandPoint;
    // Clear of the longest strategies link, and inside the panel with the longest of its own.
    labelStatistics = label("labelStatistics", 611, 230, "", kLink13);
    labelStatistics->Cursor = crHandPoint;
    static const int menuLabelLeft[4] = {80, 272, 424, 608};
    for (int k = 0; k < 4; ++k)
        label("Label" + IntToStr(201 + k), menuLabelLeft[k], 35, "",
              MakeFont("MS Sans Serif", -13, k == 0 ? clBlack : clWhite));

    // Tab captions, help link, language name.
    label("Label200", 32, 6, "", kSans11);
    label("Label17", 152, 6, "", kWhite11);
    label("Label18", 272, 6, "", kWhite11);
    // No row of the text table names this label, so its caption comes only from here and the
    // English branch.
    label("Label5", 407, 6, "Recognizer", kWhite11);
    LabelHelp = label("LabelHelp", 544, 6, "", kLink13);
    LabelHelp->Cursor = crHandPoint;
    labelLanguage = label("labelLanguage", 624, 6, "Русский", kWhite11);

    // Settings page.
    static const int paramTop[4] = {72, 96, 120, 146};
    for (int i = 0; i < 4; ++i) label("Label" + IntToStr(256 + i), 40, paramTop[i] + 3, "", kWhite13, false);
    label("Label260", 248, 73, "", kWhite13, false);
    label("Label261", 248, 99, "", kWhite13, false);
    label("Label4", 248, 123, "", kWhite13, false);
    for (const char* name : {"Label262", "Label263"}) {
        // Label262 shares the row of Label260 at top 73, and Label263 that of Label261 at 99.
        // ApplyLanguageTexts sets their captions from Compactness and AlwaysOnTop.
        TLabel* l = label(name, 352, String(name) == "Label262" ? 73 : 99, "", kSwitch13, false);
        l->Cursor = crHandPoint;
    }
    label("Label2", 250, 147, "", kSwitch13, false)->Cursor = crHandPoint;

    // Statistics page.
    for (int n = 217; n <= 254; ++n) {
        const int k = n - 217;  // 0, 00, 1 .. 36
        const int col = k < 14 ? 0 : (k < 28 ? 1 : 2);
        const int row = col == 0 ? k : (col == 1 ? k - 14 : k - 28);
        label("Label" + IntToStr(n), col == 0 ? 70 : col == 1 ? 150 : 230, 106 + 18 * row, "0",
              MakeFont("MS Sans Serif", -11, clBlack, fsBold), false);
    }
    label("Label264", 309, 320, "", MakeFont("MS Sans Serif", -13, clWhite, fsBold), false);
    TLabel* details = label("Label265", 309, 344, "", kWhite13, false);
    details->AutoSize = false;
    details->WordWrap = true;
    // As with the tip text, AutoSize is off so the fixed 344 by 33 box wraps its text.
    details->SetBounds(309, 344, 344, 33);
    label("Label266", 298, 67, "", MakeFont("MS Sans Serif", -13, clWhite, fsBold), false);
    label("Label267", 32, 72, "", MakeFont("MS Sans Serif", -13, clWhite, fsBold), false);

    // The spin message's label.
    label("Label1", 680, 464, "", kSans11);

    // Promotion text links (their design caption is Qormandy's host name).
    static const char* linkNames[4] = {"LabelVarnel", "LabelTresmond", "LabelFallowin", "LabelCasino"};
    static const int linkLeft[4] = {38, 216, 406, 618};
    for (int s = 0; s < 4; ++s) {
        // Only slots 1 to 4 of PromoLink are filled here. TextLink reads them back by the same
        // slot.
        PromoLink[size_t(s + 1)] = label(linkNames[s], linkLeft[s], 528, deployment::QormandyHost(), kPromoLink);
        PromoLink[size_t(s + 1)]->Cursor = crHandPoint;
    }

    // Hidden stores: counts, totals, state labels (outside the client area).
    for (int n : {10, 11, 14, 15}) label("Label" + IntToStr(n), 800, 10 * n, "0", kSans11, false);
    // Label59 to Label96, 38 labels, stacked 10 pixels apart from top 0 at left 860, beyond the
    // 786-pixel client width.
    for (int n = 59; n <= 96; ++n) label("Label" + IntToStr(n), 860, 10 * (n - 59), "0", kSans11, false);
    label("Label16", 800, 200, "Label16", kSans11, false);
    label("Label268", 800, 220, "X", kSans11, false);
    label("Label269", 800, 240, "1", kSans11, false);
    lblAffiliate = label("lblAffiliate", 800, 260, deployment::PartnerId(), kSans11, false);

    // Windowed controls: edits of the settings page and the hidden copies.
    const TFont paramFont = MakeFont("MS Sans Serif", -13, clWhite, fsBold);
    static const char* params[4] = {"5", "5", "5", "50"};
    for (int i = 0; i < 4; ++i) {
        // Each settings edit Edit5 to Edit8 gets a twin, Edit1 to Edit4, at left 900 and 24 pixels
        // apart. Both start with the same text, and Edit[N] holds the control named EditN.
        TEdit* e = Add<TEdit>("Edit" + IntToStr(5 + i), 160, paramTop[i], 49, 21, false);
        e->SetFont(paramFont);
        e->Border = false;
        e->SetText(params[i]);
        Edit[size_t(5 + i)] = e;
        TEdit* copy = Add<TEdit>("Edit" + IntToStr(1 + i), 900, 300 + 24 * i, 49, 21, false);
        copy->SetText(params[i]);
        Edit[size_t(1 + i)] = copy;
    }
    Edit[9] = Add<TEdit>("Edit9", 900, 400, 49, 21, false);
    Edit[9]->SetText("539");
    Edit[10] = Add<TEdit>("Edit10", 900, 424, 49, 21, false);
    Edit[10]->SetText("228");
    Edit[11] = Add<TEdit>("Edit11", 900, 448, 121, 21, false);

    // The visible history.
    richeditMain = Add<TRichEdit>("richeditMain", 700, 107, 65, 326);
    richeditMain->SetColor(clBlack);
    richeditMain->SetFont(MakeFont("Comic Sans MS", -16, clWhite, fsBold));
    richeditMain->ReadOnly = true;
    richeditMain->ScrollBars = false;
    richeditMain->Border = false;

    // Lists, log, settings lines and casino tables.
    Memo1 = Add<TMemo>("Memo1", 1000, 10, 100, 100, false);
    {
        static const int designLines[37] = {412, 87, 305, 199, 56, 731, 264, 148, 620, 93, 377, 41, 508,
                                            266, 189, 702, 35, 458, 311, 124, 590, 77, 236, 649, 18,
                                            384, 167, 523, 290, 71, 446, 603, 152, 337, 95, 268, 711};
        // 37 design lines plus the two below, so Memo1 starts with 39 lines.
        for (int v : designLines) Memo1->Lines().Add(IntToStr(v));
        Memo1->Lines().Add("625");
        Memo1->Lines().Add("215");
    }
    Memo2 = Add<TMemo>("Memo2", 1000, 120, 100, 100, false);
    Memo2->SetColor(clYellow);
    Memo2->Lines().Add("Действия игрока");
    Memo3 = Add<TMemo>("Memo3", 1000, 230, 100, 100, false);
    Memo3->ReadOnly = true;
    Memo4 = Add<TMemo>("Memo4", 1000, 340, 100, 100, false);
    Memo4->ReadOnly = true;
    for (int t = 1; t <= 4; ++t)
        CasinoMemo[size_t(t)] = Add<TMemo>("Memo" + IntToStr(4 + t), 1120, 110 * t, 100, 100, false);
    RichEdit1 = Add<TRichEdit>("RichEdit1", 1240, 10, 100, 100, false);
    RichEdit1->SetFont(MakeFont("MS Sans Serif", -11, clBlack, fsBold));
    RichEdit2 = Add<TRichEdit>("RichEdit2", 1240, 120, 100, 100, false);
    RichEdit3 = Add<TRichEdit>("RichEdit3", 1240, 230, 100, 100, false);

    // Commands: entry buttons on the hidden page, strategies, undo, redo, reset and the rest.
    for (int k = 1; k <= 38; ++k) {
        // A grid 12 wide in 24-pixel steps from (1400, 10). k = 13 starts the second row at top
        // 34, and k = 38 lands at (1424, 82). Captions 1 to 36 match k, 37 is 0 and 38 is 00.
        // InputCellMouseDown clicks 37 for zero, and Button9Click clicks 38.
        SpeedButton[size_t(k)] = Add<TSpeedButton>("SpeedButton" + IntToStr(k), 1400 + 24 * ((k - 1) % 12),
                                                   10 + 24 * ((k - 1) / 12), 23, 22, false);
        SpeedButton[size_t(k)]->SetCaption(k <= 36 ? IntToStr(k) : (k == 37 ? "0" : "00"));
    }
    // slot points at the form member that receives the button, so one loop both creates and stores
    // each one.
    struct Cmd {
        TButton** slot;
        const char* name;
        const char* caption;
    };
    const Cmd commands[] = {
        {&Button1, "Button1", "s1"},   {&Button5, "Button5", "s2"},
        {&Button6, "Button6", "s3"},   {&Button7, "Button7", "s4"},
        {&Button8, "Button8", "s5"},   {&Button2, "Button2", "R"},
        {&Button4, "Button4", "U"},    {&Button3, "Button3", "Redo"},
        {&Button9, "Button9", "00"},   {&Button11, "Button11", "Scroll Down Rich Edit"},
        {&Button12, "Button12", "Synchronize Statistics"},
        {&Button13, "Button13", "b13 recognize"}, {&Button14, "Button14", "b14 recognize"},
        {&sButton4, "sButton4", "Test"},
    };
    // The 14 commands stack 28 pixels apart from top 120, the last at 120 + 28 x 13 = 484. That is
    // below the entry grid, whose last row ends at 82 + 22 = 104.
    int row = 0;
    for (const auto& c : commands) {
        *c.slot = Add<TButton>(c.name, 1400, 120 + 28 * row++, 120, 25, false);
        (*c.slot)->SetCaption(c.caption);
    }
    // Visible, unlike the other buttons here; its caption is written again only in English.
    sButton6 = Add<TButton>("sButton6", 680, 432, 75, 25);
    sButton6->SetCaption("Teach!");
    // These six lie at tops 720 to 800, below the 659-pixel client height.
    sSpeedButton[2] = Add<TSpeedButton>("sSpeedButton2", 1096, 800, 33, 33);
    sSpeedButton[8] = Add<TSpeedButton>("sSpeedButton8", 1136, 800, 33, 33);
    sSpeedButton[3] = Add<TSpeedButton>("sSpeedButton3", 1104, 720, 33, 33);
    sSpeedButton[4] = Add<TSpeedButton>("sSpeedButton4", 1136, 720, 33, 33);
    sSpeedButton[5] = Add<TSpeedButton>("sSpeedButton5", 1104, 768, 33, 33);
    sSpeedButton[6] = Add<TSpeedButton>("sSpeedButton6", 1136, 768, 33, 33);

    ComboBox1 = Add<TComboBox>("ComboBox1", 1400, 520, 145, 21, false);
    ComboBox1->Items().Add("Мартингейл PRO");
    // ApplyLanguageTexts replaces item 0 when English is chosen, so this list must keep at least
    // one item.
    sComboBox1 = Add<TComboBox>("sComboBox1", 656, 120, 121, 21);
    for (const char* item : {"Choose Casino", "www.fallowin-casino.com", "www.varnel-casino.com",
                             "www.corbelle-casino.com", "www.tresmond-casino.com"})
        sComboBox1->Items().Add(item);

    // Hosted controls: the embedded browser and the four Flash banners.
    WebBrowser1 = Add<TWebBrowser>("WebBrowser1", 0, 32, 649, 473);
    static const int flashLeft[4] = {48, 232, 424, 616};
    for (int s = 1; s <= 4; ++s) {
        // Flash banners sit at top 678, below the client height. Only slot 1 gets a hand cursor,
        // and FlashBanner reads them back by slot.
        auto* f = Add<promotion::TShockwaveFlashEx>("ShockwaveFlashEx" + IntToStr(s), flashLeft[s - 1], 678, 125, 125);
        f->SetMenu(true);
        if (s == 1) f->Cursor = crHandPoint;
        ShockwaveFlashEx[size_t(s)] = f;
    }

    // Non-visual components.
    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    // Timer1 starts stopped with a 750 ms period. Timer2 gets a 10-second period, and its enabled
    // state is left as created.
    Timer1->SetInterval(750);
    Timer1->SetEnabled(false);
    Timer2 = new TTimer(this);
    Timer2->Name = "Timer2";
    Timer2->SetInterval(10000);
    IdHTTP1 = new TIdHTTP(this);
    IdHTTP1->Name = "IdHTTP1";
    // A feed run holds the window while it lasts: keep each request short.
    IdHTTP1->ConnectTimeoutMs = 3000;
    // A whole request is capped at 5 seconds, of which connecting may take at most 3.
    IdHTTP1->TotalTimeoutMs = 5000;
    CoolTrayIcon1 = new TTrayIcon(this);
    CoolTrayIcon1->Name = "CoolTrayIcon1";
    CoolTrayIcon1->Hint = "Tallyfox";

    // Captions and hints written by the language switch, in their design (Russian) texts.
    ApplyDesignTexts();
}

// Slots 1 to 4 hold the links created by BuildDesign.
TLabel* TForm1::TextLink(int slot) const { return PromoLink.at(size_t(slot)); }
promotion::TShockwaveFlashEx* TForm1::FlashBanner(int slot) const { return ShockwaveFlashEx.at(size_t(slot)); }
// Slot 1 gives Image190 and slot 4 gives Image193, the GIF banners.
TImage* TForm1::GifBanner(int slot) const { return Img(189 + slot); }

}  // namespace tracker
