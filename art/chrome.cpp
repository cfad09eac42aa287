// Flags, bars, frame pieces, page backgrounds, buttons and small icons.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "draw.h"
#include "font.h"

namespace art {

namespace {

using namespace colors;
constexpr double kPi = std::numbers::pi;

// Page pictures lie at client (-14, 28): client positions become picture positions so.
constexpr int kPageDx = 14, kPageDy = -28;

// Drawings that span frame pieces, in client pixels, and the pieces' client places.
// The box of the totals: its lower edge lies below the last row (Top 382, 13 pixels high),
// past the end of frame07, in frame03.
constexpr int kTotalsLeft = 514, kTotalsTop = 288, kTotalsWidth = 180, kTotalsHeight = 110;
// TotalsBox is drawn into both frame07 and frame03 at the same client place, each time minus that
// piece's corner, so the two halves meet. In frame07 it starts at (514 - 512, 288 - 286) = (2, 2);
// in frame03 at (18, 230), near its top.
constexpr int kFrame03Left = 496, kFrame03Top = 58, kFrame07Left = 512, kFrame07Top = 286;
// The light well behind the spin message's black text (client 680, 464), on every page. The text
// may be long enough to leave the window: the well runs out past the client's right edge (786), so
// that its rounded end and its edge fall outside and every letter shown lies on its face.
constexpr int kClientWidth = 786;
constexpr int kMessageLeft = 676, kMessageTop = 460, kMessageHeight = 22, kMessageRadius = 4;
// Here 786 - 676 + 4 + 1 = 115, so the well ends at client 791. The 4-pixel rounded end and the
// 1-pixel edge take up the last 5 columns, all past 786, and the face still runs straight at the
// client's last column.
constexpr int kMessageWidth = kClientWidth - kMessageLeft + kMessageRadius + 1;
// In frame04 the message well lands at (676 - 607, 460 - 453) = (69, 7).
constexpr int kFrame04Left = 607, kFrame04Top = 453;

void DrawFlagInto(Canvas& c, int x0, int y0, int w, int h, int language) {
    // The last band takes whatever height is left, so the three bands always add up to h. With h =
    // 9 and ha = hb = h / 4 = 2, as for case 6, the bands are 2, 2 and 5 pixels high.
    auto bandsH = [&](Rgba a, Rgba b, Rgba d, int ha, int hb) {
        c.FillRect(x0, y0, w, ha, a);
        c.FillRect(x0, y0 + ha, w, hb, b);
        c.FillRect(x0, y0 + ha + hb, w, h - ha - hb, d);
    };
    auto bandsV = [&](Rgba a, Rgba b, Rgba d) {
        // The first band gets the rounded third and the middle band the rest of two thirds. For w
        // = 12 the bands are 4, 4, 4; for w = 13 they are 4, 5, 4.
        const int wa = (w + 1) / 3, wb = w - 2 * wa;
        c.FillRect(x0, y0, wa, h, a);
        c.FillRect(x0 + wa, y0, wb, h, b);
        c.FillRect(x0 + wa + wb, y0, w - wa - wb, h, d);
    };
    switch (language) {
        case 1: bandsH(Rgb(255, 255, 255), Rgb(0, 57, 166), Rgb(213, 43, 30), h / 3, h - 2 * (h / 3)); break;
        case 2: {
            // Each fill paints over the last, so the order counts. The field comes first, then the
            // wide white diagonals, then the narrow red ones, then the white cross and the red
            // cross. The unit s is h / 11, about 0.82 pixels for the 9-row flag.
            c.FillRect(x0, y0, w, h, Rgb(1, 33, 105));
            const Point tl{double(x0), double(y0)}, tr{double(x0 + w), double(y0)},
                bl{double(x0), double(y0 + h)}, br{double(x0 + w), double(y0 + h)};
            const double s = h / 11.0;
            c.StrokePolyline({tl, br}, 2.4 * s, kWhite);
            c.StrokePolyline({tr, bl}, 2.4 * s, kWhite);
            c.StrokePolyline({tl, br}, 0.9 * s, Rgb(200, 16, 46));
            c.StrokePolyline({tr, bl}, 0.9 * s, Rgb(200, 16, 46));
            const double mx = x0 + w / 2.0, my = y0 + h / 2.0;
            // The cross is a predicate over the box: a point is inside when it lies within 1.9 s
            // of the vertical or the horizontal centre line. The red cross uses 1.0 s.
            c.FillShape(x0, y0, x0 + w, y0 + h, [&](double x, double y) {
                return std::fabs(x - mx) <= 1.9 * s || std::fabs(y - my) <= 1.9 * s;
            }, kWhite);
            c.FillShape(x0, y0, x0 + w, y0 + h, [&](double x, double y) {
                return std::fabs(x - mx) <= 1.0 * s || std::fabs(y - my) <= 1.0 * s;
            }, Rgb(200, 16, 46));
            break;
        }
        case 3: bandsV(Rgb(0, 35, 149), Rgb(255, 255, 255), Rgb(237, 41, 57)); break;
        case 4: bandsH(Rgb(0, 0, 0), Rgb(221, 0, 0), Rgb(255, 206, 0), h / 3, h - 2 * (h / 3)); break;
        case 5: bandsV(Rgb(0, 146, 70), Rgb(255, 255, 255), Rgb(206, 43, 55)); break;
        case 6: bandsH(Rgb(170, 21, 27), Rgb(241, 191, 0), Rgb(170, 21, 27), h / 4, h - 2 * (h / 4)); break;
    }
}

// A raised bar 30 pixels high in the light green or dark grey look.
void DrawBar(Canvas& c, double x, double y, double w, double h, double radius, bool light) {
    // The colour runs from the top colour to the low colour with the row's place inside the bar,
    // clamped to 0..1. A bar drawn partly outside the canvas still keeps its full gradient.
    const Rgba top = light ? kBarLight : kBarDark, low = light ? kBarLightLow : kBarDarkLow;
    c.FillRoundRect(x, y, w, h, radius, [&](double, double py) {
        return Mix(top, low, std::clamp((py - y) / h, 0.0, 1.0));
    });
    // A one-row sheen sits just under the top edge. It is inset by the radius at each end so it
    // stays on the straight part between the rounded corners.
    c.FillRect(static_cast<int>(x + radius), static_cast<int>(y) + 1, static_cast<int>(w - 2 * radius), 1,
               Shade(top, 0.35));
}

// Draws the edge colour as a full rounded rectangle, then the fill one pixel inside it with a
// radius one smaller. What remains is a one-pixel outline that follows the corners.
void Well(Canvas& c, int x, int y, int w, int h, Rgba fill, Rgba edge, double radius = 5) {
    c.FillRoundRect(x, y, w, h, radius, edge);
    c.FillRoundRect(x + 1, y + 1, w - 2, h - 2, radius - 1, fill);
}

// A text box, with the sheen under its upper edge.
void TextBox(Canvas& c, int x, int y, int w, int h) {
    Well(c, x, y, w, h, kPanel, kPanelEdge);
    // The sheen is inset 6 pixels at each side, past the radius-5 corners of the well.
    c.FillRect(x + 6, y + 1, w - 12, 1, Shade(kPanel, 0.12));
}

// The drawings that span pieces, onto a picture whose top-left corner lies at client (left, top).
void TotalsBox(Canvas& c, int left, int top) {
    // Client coordinates become picture coordinates by subtracting the picture's client corner.
    TextBox(c, kTotalsLeft - left, kTotalsTop - top, kTotalsWidth, kTotalsHeight);
}
void MessageWell(Canvas& c, int left, int top) {
    Well(c, kMessageLeft - left, kMessageTop - top, kMessageWidth, kMessageHeight, Rgb(226, 230, 236),
         kPanelEdge, kMessageRadius);
}

Canvas PageBase() {
    // Builds an 800 x 631 dark vertical gradient. Its top two rows are a line of the page colour
    // mixed 35% toward the accent.
    Canvas c(800, 631, kPage);
    c.FillRectV(0, 0, 800, 631, Rgb(36, 40, 47), Rgb(22, 25, 30));
    c.FillRect(0, 0, 800, 2, Mix(kPage, kAccent, 0.35));
    return c;
}

// A rounded button shape filling a transparent canvas, raised or pressed.
Canvas SmallButton(int w, int h, bool pressed) {
    Canvas c(w, h);
    // The outer rounded rectangle is left as a one-pixel rim, and the inner fill is a gradient by
    // row. Raised buttons run from light at the top to dark at the bottom; pressed ones run the
    // other way and darker.
    c.FillRoundRect(0, 0, w, h, 5, pressed ? Rgb(18, 20, 24) : Rgb(120, 128, 140));
    c.FillRoundRect(1, 1, w - 2, h - 2, 4, [&](double, double y) {
        return pressed ? Mix(Rgb(34, 38, 44), Rgb(58, 64, 72), y / h)
                       : Mix(Rgb(96, 104, 116), Rgb(52, 57, 65), y / h);
    });
    return c;
}

}  // namespace

// Draws the wheel from the outside in. A wooden disc and rim come first, then the band of 37
// pockets between 0.60 r and 0.86 r, then the inner discs, spokes and hub, each over the last.
void DrawWheel(Canvas& c, double cx, double cy, double r, double rotation) {
    // The number shown in each pocket, by sector index counted from angle 0 (after rotation) in
    // the direction atan2 grows.
    static const int order[37] = {0,  32, 15, 19, 4,  21, 2,  25, 17, 34, 6,  27, 13,
                                  36, 11, 30, 8,  23, 10, 5,  24, 16, 33, 1,  20, 14,
                                  31, 9,  22, 18, 29, 7,  28, 12, 35, 3,  26};
    c.FillCircle(cx, cy, r, Rgb(92, 52, 24));
    c.FillRing(cx, cy, r, r * 0.93, Rgb(150, 96, 44));
    const double ro = r * 0.86, ri = r * 0.60;
    // The first function picks the points of the pocket band by squared distance from the centre.
    // The second gives each such point its pocket's colour.
    c.FillShape(cx - ro, cy - ro, cx + ro, cy + ro,
                [=](double x, double y) {
                    const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    return d2 <= ro * ro && d2 >= ri * ri;
                },
                [=](double x, double y) {
                    // The angle is measured against the rotation and brought into [0, 2π). The
                    // sector is floor(a / (2π / 37)), and min(36, ...) keeps an angle that rounds
                    // to 2π inside the table. For a = π the sector is 18.5 → 18, which shows
                    // order[18] = 10, coloured by IsRedNumber.
                    double a = std::atan2(y - cy, x - cx) - rotation;
                    a = std::fmod(a, 2 * kPi);
                    if (a < 0) a += 2 * kPi;
                    const int n = order[std::min(36, static_cast<int>(a / (2 * kPi / 37)))];
                    return n == 0 ? kZero : IsRedNumber(n) ? kRed : kBlack;
                });
    c.FillCircle(cx, cy, ri, Rgb(120, 72, 34));
    c.FillCircle(cx, cy, ri * 0.75, Rgb(82, 48, 22));
    // The hub radius is at least 1.2 and the spoke width at least 0.8, so a small wheel such as
    // the menu icon's (r = 11, hub 1.54) still shows them. The four spokes sit at quarter turns
    // and turn with the rotation.
    const double hub = std::max(1.2, r * 0.14);
    for (int i = 0; i < 4; ++i) {
        const double a = rotation + i * kPi / 2;
        c.StrokePolyline({{cx, cy}, {cx + std::cos(a) * ri * 0.7, cy + std::sin(a) * ri * 0.7}},
                         std::max(0.8, r * 0.06), kGold);
    }
    c.FillCircle(cx, cy, hub, kGold);
}

Canvas Flag(int language, bool selected) {
    Canvas c(14, 11, kPage);
    // The flag fills the 12 x 9 inside, leaving a one-pixel frame around it.
    DrawFlagInto(c, 1, 1, 12, 9, language);
    if (selected) {
        c.StrokeRect(0, 0, 14, 11, Rgb(236, 240, 244), 1);
    } else {
        // Dim runs before the frame is stroked, so the grey frame itself is not dimmed.
        c.Dim(0.45, Rgb(60, 64, 70));
        c.StrokeRect(0, 0, 14, 11, Rgb(78, 84, 92), 1);
    }
    return c;
}

Canvas MenuItem(int w, bool selected, bool wheelIcon) {
    Canvas c(w, 30, kPage);
    // The bar has radius 0, giving square corners. The edge lines after it overwrite its outer
    // rows and columns: bottom, then right, then left.
    DrawBar(c, 0, 0, w, 30, 0, selected);
    c.FillRect(0, 29, w, 1, selected ? Rgb(110, 150, 40) : Rgb(30, 33, 38));
    c.FillRect(w - 1, 0, 1, 30, selected ? Rgb(120, 160, 46) : Rgb(36, 40, 46));
    c.FillRect(0, 0, 1, 30, selected ? Rgb(214, 240, 150) : Rgb(100, 106, 116));
    // The icon is centred in the 30-pixel height (y 15) at radius 11.
    if (wheelIcon) DrawWheel(c, w / 2.0, 15, 11, 0.3);
    return c;
}

Canvas Tab(bool selected) {
    Canvas c(126, 30, kPageDeep);
    // The 124-pixel bar starts at x 1, leaving one column of the deep page colour at each side of
    // the 126-pixel tab.
    DrawBar(c, 1, 0, 124, 36, 6, selected);  // the lower corners fall outside: square bottom
    return c;
}

Canvas HeaderStrip(int w, int h) {
    Canvas c(w, h, kPageDeep);
    // The gradient starts at row 2, so the top two rows keep the deep page colour. The last row is
    // then overwritten by the accent-tinted line.
    c.FillRectV(0, 2, w, h - 2, Rgb(48, 52, 60), Rgb(32, 36, 42));
    c.FillRect(0, h - 1, w, 1, Mix(kPage, kAccent, 0.3));
    return c;
}

Canvas MenuEnd(int w, int h) {
    Canvas c(w, h, kPage);
    // The bar starts at x = -10 and is w + 9 wide, so it ends at w - 1. Its left rounded end lies
    // off the canvas, only the right corners show, and the last column keeps the page colour.
    DrawBar(c, -10, 0, w + 9, h, 7, false);
    return c;
}

Canvas FramePanel(int w, int h, Panel style) {
    Canvas c(w, h, kPage);
    switch (style) {
        case Panel::Quiet:
        case Panel::RightColumn:
        case Panel::MessageBar:
            // These three styles share a faint one-pixel outline. Two of them also take their own
            // part of a drawing that spans several pieces.
            c.StrokeRect(0, 0, w, h, Shade(kPage, 0.06), 1);
            if (style == Panel::RightColumn) TotalsBox(c, kFrame03Left, kFrame03Top);
            if (style == Panel::MessageBar) MessageWell(c, kFrame04Left, kFrame04Top);
            break;
        case Panel::TextBox:
            // The box is inset 2 pixels on every side.
            TextBox(c, 2, 2, w - 4, h - 4);
            break;
        case Panel::TipBox:
            // Down to the picture's last row: the descenders of the tip's fourth line reach its
            // row 97 (client 223), and row 98 stays clear above the edge.
            TextBox(c, 2, 2, w - 4, h - 2);
            break;
        case Panel::TotalsBox:
            // In frame07 the box starts at (2, 2) and runs past the piece's lower edge.
            TotalsBox(c, kFrame07Left, kFrame07Top);
            break;
        case Panel::HistoryFrame:
            // A well inset one pixel, with a dark one-pixel rectangle 4 pixels in from each side.
            Well(c, 1, 1, w - 2, h - 2, kPageDeep, kPanelEdge, 4);
            c.StrokeRect(4, 4, w - 8, h - 8, Rgb(16, 18, 22), 1);
            break;
        case Panel::TitleStrip:
            c.FillRectV(0, 0, w, h, Rgb(60, 66, 76), Rgb(40, 45, 52));
            c.FillRect(0, 0, w, 1, Rgb(84, 92, 104));
            c.FillRect(0, h - 1, w, 1, Mix(kPage, kAccent, 0.45));
            break;
        case Panel::Rule:
            // A single line across the middle row, for example row 2 when h is 5.
            c.FillRect(0, h / 2, w, 1, Shade(kPanelEdge, -0.1));
            break;
    }
    return c;
}

Canvas FeltPiece(int w, int h, Felt kind) {
    Canvas c(w, h, kFelt);
    const Rgba wood = Rgb(98, 58, 28), woodLight = Rgb(150, 98, 50);
    switch (kind) {
        case Felt::TitleBand:
            c.FillRectV(0, 0, w, h, kFeltDark, kFelt);
            // A 6-row wooden strip across the top, with the table line on the last row.
            c.FillRectV(0, 0, w, 6, woodLight, wood);
            c.FillRect(0, h - 1, w, 1, kTableLine);
            break;
        case Felt::LeftEnd:
            c.FillRectV(0, 0, w, h, kFelt, kFeltDark);
            // In each end piece the 7-column rail runs from dark wood at the outer edge to light
            // wood on the side facing the felt. The right piece also carries the table line on its
            // first column.
            c.FillRectH(0, 0, 7, h, wood, woodLight);
            break;
        case Felt::RightEnd:
            c.FillRectV(0, 0, w, h, kFelt, kFeltDark);
            c.FillRectH(w - 7, 0, 7, h, woodLight, wood);
            c.FillRect(0, 0, 1, h, kTableLine);
            break;
        case Felt::CornerLow:
        case Felt::CornerRight:
            c.FillRectV(1, 1, w - 2, h - 2, Shade(kFelt, 0.05), kFeltDark);
            c.StrokeRect(0, 0, w, h, kTableLine, 1);
            // A quiet ornament: a small diamond in the corner piece.
            c.FillPolygon({{w / 2.0, h / 2.0 - 5}, {w / 2.0 + 4, h / 2.0}, {w / 2.0, h / 2.0 + 5}, {w / 2.0 - 4, h / 2.0}},
                          Shade(kFelt, 0.18));
            break;
    }
    return c;
}

// Starts from PageBase and adds the wells of the chosen page at client places. The lambda shifts
// each by (+14, -28) into the picture. Every page then gets the message well.
Canvas PageBackground(Page page) {
    Canvas c = PageBase();
    auto client = [&](int x, int y, int w, int h, Rgba fill, Rgba edge) {
        Well(c, x + kPageDx, y + kPageDy, w, h, fill, edge);
    };
    switch (page) {
        case Page::Settings:
            client(20, 60, 206, 120, kPanel, kPanelEdge);   // strategy parameters
            client(236, 60, 250, 120, kPanel, kPanelEdge);  // window options
            for (int i = 0; i < 4; ++i)  // wells behind the parameter fields
                client(158, (i < 3 ? 72 + 24 * i : 146) - 2, 53, 25, Rgb(71, 71, 71), Rgb(24, 26, 30));
            break;
        case Page::Statistics: {
            client(24, 66, 246, 26, kPanel, kPanelEdge);     // heading of the count list
            client(24, 98, 246, 262, kPageDeep, kPanelEdge);  // the count list
            client(290, 61, 476, 31, kPanel, kPanelEdge);    // heading of the table
            client(301, 314, 360, 69, kPanel, kPanelEdge);   // details
            // The statistics table lies on felt inside a wooden rail.
            c.FillRoundRect(287 + kPageDx, 94 + kPageDy, 480, 212, 6, Rgb(98, 58, 28));
            c.FillRect(292 + kPageDx, 99 + kPageDy, 470, 202, kFelt);
            // Legends of the count list, just left of each count label; rows 18 apart.
            struct Column {
                int left;
                std::vector<std::string> labels;
            };
            // Three columns of legends: "0", "00" and 1..12 make 14 rows; 13..26 make 14; 27..36
            // make 10. Row k has its top at 106 + 18 k, so k = 13 gives 340.
            std::vector<Column> columns(3);
            columns[0].left = 70, columns[1].left = 150, columns[2].left = 230;
            columns[0].labels = {"0", "00"};
            for (int n = 1; n <= 12; ++n) columns[0].labels.push_back(std::to_string(n));
            for (int n = 13; n <= 26; ++n) columns[1].labels.push_back(std::to_string(n));
            for (int n = 27; n <= 36; ++n) columns[2].labels.push_back(std::to_string(n));
            for (const Column& col : columns) {
                for (size_t k = 0; k < col.labels.size(); ++k) {
                    const std::string& text = col.labels[k];
                    const int top = 106 + 18 * static_cast<int>(k);
                    // std::stoi turns "00" into 0, but both zero labels are caught by the text
                    // test before IsRedNumber is asked.
                    const int n = std::stoi(text);
                    const Rgba ink = (text == "0" || text == "00") ? Rgb(110, 220, 140)
                                     : IsRedNumber(n)              ? Rgb(244, 120, 120)
                                                                   : Rgb(220, 224, 230);
                    const TextStyle style{1.0, 1.0, ink};
                    // Each label is right-aligned at 8 pixels left of its column, and a 2 x 1 tick
                    // is placed 2 pixels right of that edge. For the first column the text ends at
                    // picture x 70 - 8 + 14 = 76 and the tick is at 78.
                    const double right = col.left - 8 + kPageDx;
                    DrawText(c, text, right - TextWidth(text, style), top + 3 + kPageDy, style);
                    c.FillRect(static_cast<int>(right) + 2, top + 6 + kPageDy, 2, 1, Rgb(90, 98, 108));
                }
            }
            break;
        }
        case Page::Recognizer:
            client(0, 32, 633, 473, kPageDeep, kPanelEdge);   // the browser's place
            client(645, 110, 139, 380, kPanel, kPanelEdge);   // the recognizer's controls
            break;
    }
    // Passing (-14, 28) as the picture's client corner places the well at picture (676 + 14, 460 -
    // 28) = (690, 432).
    MessageWell(c, -kPageDx, -kPageDy);
    return c;
}

Canvas ArrowButton(Arrow dir, bool pressed) {
    Canvas c = SmallButton(25, 25, pressed);
    // When pressed, the arrow moves one pixel right and down and takes the accent colour.
    const double shift = pressed ? 1 : 0;
    const double cx = 12.5 + shift, cy = 12.5 + shift;
    // An upward arrow, turned to its direction.
    const std::vector<Point> up = {{0, -7}, {6.5, 0}, {2.5, 0}, {2.5, 6.5}, {-2.5, 6.5}, {-2.5, 0}, {-6.5, 0}};
    // On screen y grows downward, so these turns are clockwise. At π/2 the tip (0, -7) goes to (0
    // - (-7)·1, 0·1 + (-7)·0) = (7, 0) and points right.
    const double angle = dir == Arrow::Up ? 0 : dir == Arrow::Right ? kPi / 2 : dir == Arrow::Down ? kPi : -kPi / 2;
    std::vector<Point> pts;
    for (const Point& p : up)
        pts.push_back({cx + p.x * std::cos(angle) - p.y * std::sin(angle),
                       cy + p.x * std::sin(angle) + p.y * std::cos(angle)});
    c.FillPolygon(pts, pressed ? kAccent : kWhite);
    return c;
}

Canvas HistoryButton(bool redo, bool pressed) {
    Canvas c = SmallButton(33, 25, pressed);
    const Rgba ink = pressed ? kAccent : kWhite;
    // The icon is drawn on its own transparent canvas so that redo can mirror it before it goes
    // onto the button.
    Canvas icon(33, 25);
    const double s = pressed ? 1 : 0;
    // The right half of a circle around (18, 13) runs from (18, 7) down to (18, 19). The bottom
    // stroke leads left to x 11. A left-pointing head at (8, 7) is joined to the top of the arc by
    // a short stroke.
    icon.StrokeArc(18 + s, 13 + s, 6, -kPi / 2, kPi / 2, 2.2, ink);
    icon.StrokePolyline({{18 + s, 19 + s}, {11 + s, 19 + s}}, 2.2, ink);
    icon.FillPolygon({{8 + s, 7 + s}, {15 + s, 2.5 + s}, {15 + s, 11.5 + s}}, ink);
    icon.StrokePolyline({{14 + s, 7 + s}, {18 + s, 7 + s}}, 2.2, ink);
    if (redo) {
        Canvas flipped(33, 25);
        // A left-right mirror: column x goes to 32 - x, so redo points the other way.
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 33; ++x) flipped.Set(32 - x, y, icon.At(x, y));
        icon = flipped;
    }
    c.Draw(icon, 0, 0);
    return c;
}

Canvas Chip(int size) {
    Canvas c(size, size);
    // The radius is half the size less half a pixel, so the disc stays inside the canvas. The
    // second disc leaves a 0.8-pixel dark rim.
    const double m = size / 2.0, r = size / 2.0 - 0.5;
    c.FillCircle(m, m, r, Rgb(120, 12, 20));
    c.FillCircle(m, m, r - 0.8, Rgb(204, 32, 44));
    // Edge spots.
    for (int i = 0; i < 6; ++i) {
        // Six spots at 30°, 90°, 150° and so on. Each point is turned into the spot's frame: u
        // runs along the spoke and v across it. A point belongs to the spot for u between 0.68 r
        // and r - 0.9, with |v| at most 0.17 r.
        const double a = i * kPi / 3 + kPi / 6;
        const double ca = std::cos(a), sa = std::sin(a);
        c.FillShape(0, 0, size, size, [=](double x, double y) {
            const double u = (x - m) * ca + (y - m) * sa, v = -(x - m) * sa + (y - m) * ca;
            return u >= r * 0.68 && u <= r - 0.9 && std::fabs(v) <= r * 0.17;
        }, kWhite);
    }
    c.FillRing(m, m, r * 0.62, r * 0.52, Rgb(255, 236, 236));
    c.FillCircle(m, m, r * 0.52, Rgb(180, 24, 36));
    // A translucent highlight (alpha 150) above and left of the centre.
    c.FillCircle(m - r * 0.15, m - r * 0.18, r * 0.18, Rgb(230, 90, 98, 150));
    return c;
}

Canvas ExampleCapture() {
    Canvas c(80, 20, Rgb(16, 18, 22));
    c.FillRectV(0, 0, 80, 20, Rgb(28, 30, 36), Rgb(10, 11, 14));
    // The tile spans x 27..52, centred on x 40, where the number is centred.
    c.FillRoundRect(27, 2, 26, 16, 3, kRed);
    DrawTextCentered(c, "17", 40, 10, TextStyle{1.0, 1.0, kWhite});
    return c;
}

Canvas RecognizeIcon() {
    Canvas c(64, 64);
    DrawText(c, "7", 8, 6, TextStyle{5.0, 5.0, kWhite});
    const double cx = 38, cy = 37, r = 14;
    // The lens is a translucent accent disc (alpha 70). The handle is drawn twice, dark and wide
    // and then lighter and narrower, from the lens edge toward the lower right. The ring then
    // covers where they join.
    c.FillCircle(cx, cy, r, Rgb(191, 215, 43, 70));
    c.StrokePolyline({{cx + r * 0.72, cy + r * 0.72}, {57, 57}}, 7, Rgb(60, 40, 22));
    c.StrokePolyline({{cx + r * 0.8, cy + r * 0.8}, {56, 56}}, 4.5, Rgb(140, 92, 44));
    c.FillRing(cx, cy, r + 2.5, r - 1, kAccent);
    // With y downward, angles from 1.05π to 1.45π put the glint on the upper left of the lens.
    c.StrokeArc(cx, cy, r - 5, kPi * 1.05, kPi * 1.45, 2, Rgb(255, 255, 255, 170));
    return c;
}

Canvas InstallerHeader() {
    Canvas c(495, 59, kPage);
    c.FillRectV(0, 0, 495, 59, Rgb(238, 242, 236), Rgb(214, 222, 210));
    // A dark band on the right carries the maker's wheel; the left stays calm for the labels.
    c.FillPolygon({{330, 0}, {495, 0}, {495, 59}, {300, 59}}, [](double x, double) {
        return Mix(Rgb(20, 70, 42), Rgb(10, 40, 24), (x - 300) / 195);
    });
    // An 8-pixel accent stripe along the band's slanted left edge.
    c.FillPolygon({{322, 0}, {330, 0}, {300, 59}, {292, 59}}, kAccent);
    DrawWheel(c, 452, 28, 22, 0.2);
    c.FillRect(0, 54, 495, 2, Rgb(10, 98, 52));
    return c;
}

Canvas Logo() {
    Canvas c(64, 64);
    // A gold disc with a green disc inside leaves a 2-pixel gold rim. After the wheel, a green
    // disc of radius 11 and a gold ring cover its hub so the letter has a plain ground.
    c.FillCircle(32, 32, 31, kGold);
    c.FillCircle(32, 32, 29, Rgb(12, 62, 36));
    DrawWheel(c, 32, 32, 24, 0.1);
    c.FillCircle(32, 32, 11, Rgb(12, 62, 36));
    c.FillRing(32, 32, 11, 9.6, kGold);
    DrawTextCentered(c, "B", 32, 32, TextStyle{2.0, 2.0, kGold});
    return c;
}

Canvas ScreenPicture() {
    // A miniature of the strategies page: the tab bar over a small betting table.
    Canvas c(160, 120, kPage);
    c.FillRectV(0, 0, 160, 10, Rgb(48, 52, 60), Rgb(32, 36, 42));
    DrawBar(c, 1, 0, 38, 10, 0, true);
    c.FillRect(8, 24, 128, 52, kFelt);
    for (int col = 0; col < 12; ++col) {
        for (int row = 0; row < 3; ++row) {
            // Numbers climb bottom to top within a column: in column 0 the rows hold 3, 2, 1, and
            // in column 11 they hold 36, 35, 34. The cells are 9 x 15 on a 10 x 16 pitch, so felt
            // shows between them.
            const int n = 3 * col + 3 - row;
            c.FillRect(18 + col * 10, 26 + row * 16, 9, 15, IsRedNumber(n) ? kRed : kBlack);
        }
    }
    // The zero strip is 47 rows high, the three cell rows less the last gap (3 · 16 - 1).
    c.FillRect(10, 26, 7, 47, kZero);
    c.FillRect(8, 80, 128, 14, kFeltDark);
    DrawText(c, "TALLYFOX", 10, 84, TextStyle{1.0, 1.0, kAccent});
    c.FillRect(140, 24, 14, 70, kPanel);
    return c;
}

}  // namespace art
