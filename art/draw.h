// What each picture looks like. Every function returns a fresh canvas of the picture's size.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

namespace art {

namespace colors {
inline constexpr Rgba kFelt = Rgb(10, 98, 52);
inline constexpr Rgba kFeltDark = Rgb(6, 72, 38);
inline constexpr Rgba kFeltLit = Rgb(60, 160, 100);
inline constexpr Rgba kTableLine = Rgb(232, 226, 200);
inline constexpr Rgba kRed = Rgb(196, 28, 36);
inline constexpr Rgba kRedLit = Rgb(240, 104, 104);
inline constexpr Rgba kBlack = Rgb(26, 26, 30);
inline constexpr Rgba kBlackLit = Rgb(104, 104, 116);
inline constexpr Rgba kZero = Rgb(18, 148, 70);
inline constexpr Rgba kZeroLit = Rgb(86, 212, 128);
inline constexpr Rgba kGold = Rgb(255, 204, 0);
inline constexpr Rgba kWhite = Rgb(255, 255, 255);
inline constexpr Rgba kPage = Rgb(30, 34, 40);
inline constexpr Rgba kPageDeep = Rgb(22, 25, 30);
inline constexpr Rgba kPanel = Rgb(44, 50, 58);
inline constexpr Rgba kPanelEdge = Rgb(74, 82, 92);
inline constexpr Rgba kAccent = Rgb(191, 215, 43);  // the window's link colour
inline constexpr Rgba kBarLight = Rgb(196, 232, 110);
inline constexpr Rgba kBarLightLow = Rgb(146, 196, 58);
inline constexpr Rgba kBarDark = Rgb(82, 86, 94);
inline constexpr Rgba kBarDarkLow = Rgb(50, 54, 62);
inline constexpr Rgba kText = Rgb(210, 214, 220);
}  // namespace colors

// True for the red numbers of the table.
bool IsRedNumber(int n);

// Table cells. A number cell shows n (1..36); zero cells take "0" or "00".
Canvas NumberCell(int w, int h, int n, bool lit);
Canvas ZeroCell(int w, int h, const std::string& label, bool lit);
enum class Outside { Low, Even, Red, Black, Odd, High, Dozen1, Dozen2, Dozen3, Column };
Canvas OutsideCell(int w, int h, Outside kind, bool lit);
Canvas Emblem(int w, int h);

// The frame buttons of the strategies page.
enum class FrameIcon { Undo, Redo, Reset, None };
Canvas FrameButton(int w, int h, FrameIcon icon, bool pressed);

// Flags in the order of the language numbers: 1 Russia, 2 UK, 3 France, 4 Germany,
// 5 Italy, 6 Spain; 14 x 11.
Canvas Flag(int language, bool selected);

// Bars: strategy menu items, tabs, the header strip and the menu's end piece.
Canvas MenuItem(int w, bool selected, bool wheelIcon);
Canvas Tab(bool selected);
Canvas HeaderStrip(int w, int h);
Canvas MenuEnd(int w, int h);

// Strategies page frame pieces. Three pieces carry drawings that reach beyond them: the box of
// the totals begins in frame07 (TotalsBox) and ends in frame03 beneath it (RightColumn); the
// spin message is read on a light well in frame04 (MessageBar), as on every page background.
// The tip's box (TipBox) is a text box that runs down to its picture's lower edge.
enum class Panel { Quiet, TextBox, TipBox, HistoryFrame, TitleStrip, Rule, RightColumn, TotalsBox, MessageBar };
Canvas FramePanel(int w, int h, Panel style);
enum class Felt { TitleBand, LeftEnd, RightEnd, CornerLow, CornerRight };
Canvas FeltPiece(int w, int h, Felt kind);

// 800 x 631 page backgrounds.
enum class Page { Settings, Statistics, Recognizer };
Canvas PageBackground(Page page);

// PNG buttons of the recognizer page, with transparent corners.
enum class Arrow { Up, Down, Left, Right };
Canvas ArrowButton(Arrow dir, bool pressed);           // 25 x 25
Canvas HistoryButton(bool redo, bool pressed);         // 33 x 25

Canvas Chip(int size);
Canvas ExampleCapture();   // 80 x 20
Canvas RecognizeIcon();    // 64 x 64
Canvas InstallerHeader();  // 495 x 59
Canvas Logo();             // the package's logo
Canvas ScreenPicture();    // the package's small screen picture

// The four promotion banners: frames of 100 x 100 and their delays in hundredths of a second.
struct Animation {
    std::vector<Canvas> frames;
    std::vector<int> delaysCs;
};
Animation Banner(int slot);  // 1..4

// A roulette wheel (single zero), rotated by the angle in radians.
void DrawWheel(Canvas& canvas, double cx, double cy, double r, double rotation);

}  // namespace art
