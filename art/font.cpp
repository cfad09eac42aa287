/*
 * Draws text in a proportional stroke font. Glyph outlines kept as strings are parsed on first use
 * into point lists, cached, and measured by their horizontal ink extent. TextWidth and DrawText
 * advance the same way: each character takes its extent plus one gap step, so the measured width
 * matches the drawn ink. DrawText turns every glyph polyline into pixel-space segments and fills
 * all of them in one pass with round ends of half the stroke width. Characters without a glyph
 * advance like a blank and draw nothing.
 */
#include "font.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

namespace art {

namespace {

// Polylines separated by '|', points "x,y" on the 5 x 7 grid (x 0..4, y 0..6; lower-case
// letters use rows 2..6). A single point is a dot.
const std::map<char, const char*>& GlyphTable() {
    static const std::map<char, const char*> table = {
        {'0', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
        {'1', "1,1 2,0 2,6|1,6 3,6"},
        {'2', "0,1 1,0 3,0 4,1 4,2 0,6 4,6"},
        {'3', "0,1 1,0 3,0 4,1 4,2 3,3 1,3|3,3 4,4 4,5 3,6 1,6 0,5"},
        {'4', "3,6 3,0 0,4 4,4"},
        {'5', "4,0 0,0 0,2 3,2 4,3 4,5 3,6 1,6 0,5"},
        {'6', "3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
        {'7', "0,0 4,0 4,1 2,4 2,6"},
        {'8', "1,0 3,0 4,1 4,2 3,3 1,3 0,2 0,1 1,0|1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3"},
        {'9', "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 1,6"},
        {'A', "0,6 0,1 1,0 3,0 4,1 4,6|0,3 4,3"},
        {'B', "0,0 3,0 4,1 4,2 3,3 0,3|3,3 4,4 4,5 3,6 0,6 0,0"},
        {'C', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
        {'D', "0,0 3,0 4,1 4,5 3,6 0,6 0,0"},
        {'E', "4,0 0,0 0,6 4,6|0,3 3,3"},
        {'F', "4,0 0,0 0,6|0,3 3,3"},
        {'G', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3 2,3"},
        {'H', "0,0 0,6|4,0 4,6|0,3 4,3"},
        {'I', "1,0 3,0|2,0 2,6|1,6 3,6"},
        {'J', "2,0 4,0|3,0 3,5 2,6 1,6 0,5"},
        {'K', "0,0 0,6|4,0 0,4|1,3 4,6"},
        {'L', "0,0 0,6 4,6"},
        {'M', "0,6 0,0 2,3 4,0 4,6"},
        {'N', "0,6 0,0|0,1 4,5|4,0 4,6"},
        {'O', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
        {'P', "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
        {'Q', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|2,4 4,6"},
        {'R', "0,6 0,0 3,0 4,1 4,2 3,3 0,3|2,3 4,6"},
        {'S', "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
        {'T', "0,0 4,0|2,0 2,6"},
        {'U', "0,0 0,5 1,6 3,6 4,5 4,0"},
        {'V', "0,0 0,3 2,6 4,3 4,0"},
        {'W', "0,0 0,6 2,4 4,6 4,0"},
        {'X', "0,0 0,1 4,5 4,6|4,0 4,1 0,5 0,6"},
        {'Y', "0,0 0,1 2,3 4,1 4,0|2,3 2,6"},
        {'Z', "0,0 4,0 4,1 0,5 0,6 4,6"},
        {'d', "4,0 4,6|4,5 3,6 1,6 0,5 0,3 1,2 3,2 4,3"},
        {'n', "0,2 0,6|0,3 1,2 3,2 4,3 4,6"},
        {'o', "1,2 3,2 4,3 4,5 3,6 1,6 0,5 0,3 1,2"},
        {'r', "0,2 0,6|0,3 1,2 3,2 4,3"},
        {'s', "4,2 1,2 0,3 1,4 3,4 4,5 3,6 0,6"},
        {'t', "1,0 1,5 2,6 3,6|0,2 3,2"},
        {'-', "1,3 3,3"},
        {'+', "2,1 2,5|0,3 4,3"},
        {'.', "2,6"},
        {':', "2,2|2,5"},
        {'!', "2,0 2,4|2,6"},
        {'\\', "0,0 4,6"},
        {'/', "4,0 0,6"},
        {'%', "0,6 4,0|0,0 1,0 1,1 0,1 0,0|3,5 4,5 4,6 3,6 3,5"},
        {'$', "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5|2,0 2,6"},
    };
    return table;
}

struct Glyph {
    std::vector<std::vector<Point>> lines;
    double minX = 0, maxX = 0;
};

// Returns a pointer into a static cache; std::map nodes do not move, so earlier pointers stay
// valid as glyphs are added. A character absent from the table gives nullptr and is not cached, so
// it is looked up again on every call.
const Glyph* FindGlyph(char c) {
    static std::map<char, Glyph> parsed;
    if (auto it = parsed.find(c); it != parsed.end()) return &it->second;
    const auto& table = GlyphTable();
    auto src = table.find(c);
    if (src == table.end()) return nullptr;
    Glyph g;
    // The extent starts inverted so the points set both bounds; for '1' the x values 1..3 give
    // minX 1 and maxX 3.
    g.minX = 4, g.maxX = 0;
    std::stringstream lines(src->second);
    std::string line;
    while (std::getline(lines, line, '|')) {
        std::vector<Point> pts;
        std::stringstream ps(line);
        std::string p;
        while (ps >> p) {
            const auto comma = p.find(',');
            const double x = std::stod(p.substr(0, comma)), y = std::stod(p.substr(comma + 1));
            pts.push_back({x, y});
            g.minX = std::min(g.minX, x), g.maxX = std::max(g.maxX, x);
        }
        // Every '|'-separated part becomes one polyline, even when it holds a single point.
        g.lines.push_back(std::move(pts));
    }
    return &(parsed[c] = std::move(g));
}

constexpr double kSpaceSteps = 3;  // advance of a blank, in grid steps
constexpr double kGapSteps = 1;    // between glyphs

// Advance in grid steps of one character, without the gap.
double Steps(char c) {
    if (c == ' ') return kSpaceSteps;
    const Glyph* g = FindGlyph(c);
    // The advance is the ink width in grid cells: '1' spans x 1..3, so 3 steps, and '.' is 1 step.
    // Unknown characters take a blank's width.
    return g ? g->maxX - g->minX + 1 : kSpaceSteps;
}

}  // namespace

// A blank has no table entry, so it is checked by itself.
bool HasGlyph(char c) { return c == ' ' || FindGlyph(c) != nullptr; }

double TextWidth(const std::string& text, const TextStyle& style) {
    if (text.empty()) return 0;
    double steps = 0;
    // Every character adds its gap and the final gap is taken back: "1." gives (3+1)+(1+1)-1 = 5
    // steps, times unit.
    for (char c : text) steps += Steps(c) + kGapSteps;
    return (steps - kGapSteps) * style.unit;
}

// Always seven grid rows, whatever the text; lower-case glyphs only use rows 2..6 of it.
double TextHeight(const TextStyle& style) { return 7 * style.unit; }

void DrawText(Canvas& canvas, const std::string& text, double x, double y, const TextStyle& style) {
    // Gather every stroke of the line in pixel coordinates, then fill them as one shape so
    // overlapping strokes do not darken each other.
    std::vector<std::pair<Point, Point>> segments;
    double pen = x;
    for (char c : text) {
        const Glyph* g = c == ' ' ? nullptr : FindGlyph(c);
        if (g) {
            for (const auto& line : g->lines) {
                auto map = [&](Point p) {
                    // Subtracting minX starts each glyph's ink at the pen. The +0.5 puts grid
                    // points at cell centres, so at unit 1 a one-pixel stroke covers whole pixels.
                    return Point{pen + (p.x - g->minX + 0.5) * style.unit, y + (p.y + 0.5) * style.unit};
                };
                // A lone point becomes a zero-length segment, which fills as a round dot of radius
                // r.
                if (line.size() == 1) segments.push_back({map(line[0]), map(line[0])});
                for (size_t i = 0; i + 1 < line.size(); ++i)
                    segments.push_back({map(line[i]), map(line[i + 1])});
            }
        }
        // Uses the same advance as TextWidth, so the drawn width matches the measured one.
        pen += (Steps(c) + kGapSteps) * style.unit;
    }
    // Text of only blanks or unknown characters has no ink, and nothing is filled.
    if (segments.empty()) return;
    const double r = style.stroke / 2;
    // The box covers every segment grown by the stroke radius plus one pixel. Here pen includes a
    // trailing gap, so the box reaches past the ink on the right.
    canvas.FillShape(x - r - 1, y - r - 1, pen + r + 1, y + 7 * style.unit + r + 1,
                     [&segments, r](double px, double py) {
                         // A pixel is inked when its distance to any segment is at most r.
                         for (const auto& [a, b] : segments)
                             if (DistanceToSegment(px, py, a, b) <= r) return true;
                         return false;
                     },
                     style.color);
}

// Centring uses the ink width and the full seven-row height, so lower-case-only text sits below
// the centre point.
void DrawTextCentered(Canvas& canvas, const std::string& text, double cx, double cy,
                      const TextStyle& style) {
    // Whole-pixel corners keep one-pixel strokes crisp.
    DrawText(canvas, text, std::round(cx - TextWidth(text, style) / 2),
             std::round(cy - TextHeight(style) / 2), style);
}

}  // namespace art
