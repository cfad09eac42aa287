// Betting-table cells, the emblem and the frame buttons.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "draw.h"
#include "font.h"

namespace art {

namespace {

using namespace colors;

// Neighbouring cells overlap (the cell further right lies on top), so a cell wider than a
// column shows only its first 33 pixels: centre the content there.
constexpr int kColumn = 33;

// The default lettering for numbers. Lit cells copy it and change only the colour.
const TextStyle kNumberText{2.0, 2.0, kWhite};

// Lit cells get a 2-pixel gold frame and normal cells a 1-pixel table line, both around the w x h
// passed in, which NumberCell narrows to the visible column.
void CellBorder(Canvas& c, int w, int h, bool lit) {
    if (lit) {
        c.StrokeRect(0, 0, w, h, kGold, 2);
    } else {
        c.StrokeRect(0, 0, w, h, kTableLine, 1);
    }
}

// Text with a one-pixel dark shadow, for lettering on light fills.
void ShadowedText(Canvas& c, const std::string& text, double cx, double cy, TextStyle style) {
    // The shadow is drawn first, in translucent black one pixel right and down, so the real text
    // lands on top of it.
    TextStyle shadow = style;
    shadow.color = Rgb(0, 0, 0, 150);
    DrawTextCentered(c, text, cx + 1, cy + 1, shadow);
    DrawTextCentered(c, text, cx, cy, style);
}

}  // namespace

bool IsRedNumber(int n) {
    // There are eighteen red numbers. Anything else, including 0 and values out of range, counts
    // as not red.
    static const int red[] = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
    return std::find(std::begin(red), std::end(red), n) != std::end(red);
}

Canvas NumberCell(int w, int h, int n, bool lit) {
    // Caps the drawn area at 33 pixels. For example, a 37-wide cell gets its tile, border and text
    // in the first 33 pixels and plain felt in the last 4.
    const int vw = std::min(w, kColumn);
    const bool red = IsRedNumber(n);
    const Rgba fill = red ? (lit ? kRedLit : kRed) : (lit ? kBlackLit : kBlack);
    Canvas c(w, h, lit ? kFeltLit : kFelt);
    // The tile in the number's colour, lit from above.
    c.FillRoundRect(3, 3, vw - 6, h - 6, 4, [&](double, double y) {
        return Mix(Shade(fill, 0.12), Shade(fill, -0.12), (y - 3) / (h - 6));
    });
    CellBorder(c, vw, h, lit);
    if (w > vw) c.FillRect(vw, 0, w - vw, h, lit ? kFeltLit : kFelt);
    TextStyle style = kNumberText;
    if (lit) style.color = Rgb(255, 246, 200);
    // The text is centred in the visible part, not in the full width.
    ShadowedText(c, std::to_string(n), vw / 2.0, h / 2.0, style);
    return c;
}

Canvas ZeroCell(int w, int h, const std::string& label, bool lit) {
    Canvas c(w, h, lit ? kFeltLit : kFelt);
    // A pocket pointing left, as the zero end of a table.
    const std::vector<Point> pocket = {
        {w - 3.0, 3.0}, {w - 3.0, h - 3.0}, {13.0, h - 3.0}, {3.0, h / 2.0}, {13.0, 3.0}};
    const Rgba fill = lit ? kZeroLit : kZero;
    // The pocket is 10 pixels deep at its point and is shaded down the cell, from 12% lighter to
    // 15% darker.
    c.FillPolygon(pocket, [&](double, double y) {
        return Mix(Shade(fill, 0.12), Shade(fill, -0.15), y / h);
    });
    CellBorder(c, w, h, lit);
    TextStyle style = kNumberText;
    if (lit) style.color = Rgb(255, 246, 200);
    // The label is centred at (w + 6) / 2, 3 pixels right of the middle, away from the pointed
    // end.
    ShadowedText(c, label, (w + 6) / 2.0, h / 2.0, style);
    return c;
}

Canvas OutsideCell(int w, int h, Outside kind, bool lit) {
    Canvas c(w, h, lit ? kFeltLit : kFelt);
    // The felt is inset 2 pixels and runs from 6% lighter to 10% darker, with the border drawn
    // over it.
    c.FillRectV(2, 2, w - 4, h - 4, Shade(lit ? kFeltLit : kFelt, 0.06),
                Shade(lit ? kFeltLit : kFelt, -0.10));
    CellBorder(c, w, h, lit);
    const double cx = w / 2.0, cy = h / 2.0;
    TextStyle style = kNumberText;
    if (lit) style.color = Rgb(255, 246, 200);
    switch (kind) {
        case Outside::Low: ShadowedText(c, "1-18", cx, cy, style); break;
        case Outside::Even: ShadowedText(c, "EVEN", cx, cy, style); break;
        case Outside::Odd: ShadowedText(c, "ODD", cx, cy, style); break;
        case Outside::High: ShadowedText(c, "19-36", cx, cy, style); break;
        case Outside::Dozen1: ShadowedText(c, "1st 12", cx, cy, style); break;
        case Outside::Dozen2: ShadowedText(c, "2nd 12", cx, cy, style); break;
        case Outside::Dozen3: ShadowedText(c, "3rd 12", cx, cy, style); break;
        case Outside::Red:
        case Outside::Black: {
            const Rgba fill = kind == Outside::Red ? (lit ? kRedLit : kRed) : (lit ? kBlackLit : kBlack);
            // The diamond's half-width is capped at 20 and kept 8 pixels from the sides. A 66 x 33
            // cell gives rx 20 and ry 10.5.
            const double rx = std::min(20.0, w / 2.0 - 8), ry = h / 2.0 - 6;
            const std::vector<Point> outer = {{cx, cy - ry - 1.5}, {cx + rx + 2.5, cy}, {cx, cy + ry + 1.5}, {cx - rx - 2.5, cy}};
            const std::vector<Point> inner = {{cx, cy - ry}, {cx + rx, cy}, {cx, cy + ry}, {cx - rx, cy}};
            // The larger outer diamond is painted first, so the inner one leaves a thin outline,
            // gold when lit and table line otherwise.
            c.FillPolygon(outer, lit ? kGold : kTableLine);
            c.FillPolygon(inner, fill);
            break;
        }
        case Outside::Column: {
            // "2 to 1" stacked, the way the column bets read on a table.
            TextStyle big{1.5, 1.7, style.color};
            TextStyle small{1.0, 1.0, style.color};
            // The stack is 10.5 + 3 + 7 + 3 + 10.5 = 34 high, and each line is centred half its
            // own height below its top. For h 44, top is 5 and the centres are 10.25, 21 and
            // 31.75.
            const double gap = 3, total = 10.5 + gap + 7 + gap + 10.5;
            const double top = (h - total) / 2;
            ShadowedText(c, "2", cx, top + 5.25, big);
            ShadowedText(c, "to", cx, top + 10.5 + gap + 3.5, small);
            ShadowedText(c, "1", cx, top + 10.5 + gap + 7 + gap + 5.25, big);
            break;
        }
    }
    return c;
}

Canvas Emblem(int w, int h) {
    const Rgba green = Rgb(10, 54, 32);
    Canvas c(w, h, green);
    c.FillRectV(0, 0, w, h, Rgb(16, 70, 42), Rgb(6, 38, 22));
    // The shield spans 22% to 80% of the height, 4 pixels in from each side.
    const double cx = w / 2.0, top = h * 0.22, bottom = h * 0.80, half = w / 2.0 - 4;
    // The lower sides start 35% of the shield height above the bottom and meet in a point at the
    // centre. The inset-2 shape drawn over the inset-0 one leaves a gold rim.
    auto shield = [&](double inset) {
        return std::vector<Point>{{cx - half + inset, top + inset},
                                  {cx + half - inset, top + inset},
                                  {cx + half - inset, bottom - (bottom - top) * 0.35},
                                  {cx, bottom - inset * 1.4},
                                  {cx - half + inset, bottom - (bottom - top) * 0.35}};
    };
    c.FillPolygon(shield(0), kGold);
    c.FillPolygon(shield(2), [&](double, double y) {
        return Mix(Rgb(20, 96, 56), Rgb(8, 50, 28), (y - top) / (bottom - top));
    });
    // Three studs over the crest.
    for (int i = -1; i <= 1; ++i) c.FillCircle(cx + i * 7, top - 5, 1.8, kGold);
    // The letter sits 40% of the way down the shield.
    DrawTextCentered(c, "B", cx, top + (bottom - top) * 0.40, TextStyle{2.0, 2.2, kGold});
    c.StrokeRect(0, 0, w, h, Rgb(40, 110, 70), 1);
    return c;
}

namespace {

// A curved arrow turning back to the left (undo); mirrored it points right (redo).
void DrawTurnArrow(Canvas& c, double cx, double cy, double r, double width, Rgba color, bool mirror) {
    // The icon is drawn on its own transparent canvas of c's size, so it can be mirrored as a
    // whole before compositing.
    Canvas icon(c.Width(), c.Height());
    const double pi = std::numbers::pi;
    // The angles -π/2 to π/2 draw the right half circle, top to bottom, because y points down.
    icon.StrokeArc(cx + r * 0.35, cy + r * 0.15, r, -pi / 2, pi / 2, width, color);
    icon.StrokePolyline({{cx + r * 0.35, cy + r * 1.15}, {cx - r * 0.6, cy + r * 1.15}}, width, color);
    // The tip is 1.1r left of the arc centre, at the arc's top. The triangle opens to the right,
    // so it points left.
    const double tipX = cx - r * 0.75, tipY = cy + r * 0.15 - r;
    icon.FillPolygon({{tipX, tipY}, {tipX + r * 1.2, tipY - r * 0.75}, {tipX + r * 1.2, tipY + r * 0.75}}, color);
    icon.StrokePolyline({{tipX + r * 1.0, tipY}, {cx + r * 0.35, tipY}}, width, color);
    if (mirror) {
        Canvas flipped(icon.Width(), icon.Height());
        for (int y = 0; y < icon.Height(); ++y)
            for (int x = 0; x < icon.Width(); ++x) flipped.Set(icon.Width() - 1 - x, y, icon.At(x, y));
        icon = flipped;
    }
    c.Draw(icon, 0, 0);
}

}  // namespace

Canvas FrameButton(int w, int h, FrameIcon icon, bool pressed) {
    Canvas c(w, h, kPage);
    // Pressed buttons reverse the raised look: a darker fill, dark top and left edges and light
    // bottom and right edges.
    if (pressed) {
        c.FillRectV(1, 1, w - 2, h - 2, Rgb(16, 18, 22), Rgb(30, 33, 39));
        c.FillRect(0, 0, w, 1, Rgb(12, 14, 17));
        c.FillRect(0, 0, 1, h, Rgb(12, 14, 17));
        c.FillRect(0, h - 1, w, 1, Rgb(70, 78, 88));
        c.FillRect(w - 1, 0, 1, h, Rgb(70, 78, 88));
    } else {
        c.FillRectV(1, 1, w - 2, h - 2, Rgb(76, 84, 96), Rgb(46, 51, 60));
        c.FillRect(0, 0, w, 1, Rgb(92, 100, 112));
        c.FillRect(0, 0, 1, h, Rgb(92, 100, 112));
        c.FillRect(0, h - 1, w, 1, Rgb(16, 18, 22));
        c.FillRect(w - 1, 0, 1, h, Rgb(16, 18, 22));
    }
    const Rgba ink = pressed ? kAccent : kText;
    // When pressed, the icon moves one pixel right and down.
    const double shift = pressed ? 1 : 0;
    const double cx = w / 2.0 + shift, cy = h / 2.0 + shift;
    // r is 22% of the shorter side, so a 42 x 51 button gives 9.24.
    const double r = std::min(w, h) * 0.22;
    switch (icon) {
        case FrameIcon::Undo: DrawTurnArrow(c, cx - 1, cy - 1, r, 2.6, ink, false); break;
        // The flip maps x to w - 1 - x, so a centre drawn at w - (cx + 1) ends at cx after the
        // flip.
        case FrameIcon::Redo: DrawTurnArrow(c, w - (cx + 1), cy - 1, r, 2.6, ink, true); break;
        case FrameIcon::Reset: {
            const Rgba cross = pressed ? kAccent : Rgb(236, 110, 110);
            // A ring from r + 0.8 to r + 3 surrounds an X whose arms reach 0.55r from the centre.
            c.FillRing(cx, cy, r + 3, r + 0.8, cross);
            const double d = r * 0.55;
            c.StrokePolyline({{cx - d, cy - d}, {cx + d, cy + d}}, 2.4, cross);
            c.StrokePolyline({{cx + d, cy - d}, {cx - d, cy + d}}, 2.4, cross);
            break;
        }
        // The blank button shows only a small dot, lit when pressed.
        case FrameIcon::None: c.FillCircle(cx, cy, 2, pressed ? kAccent : Rgb(70, 78, 88)); break;
    }
    return c;
}

}  // namespace art
