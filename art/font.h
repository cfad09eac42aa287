// Our own stroke font: every glyph is a few polylines on a 5 x 7 grid, drawn with round
// strokes. At one pixel per grid step and a one-pixel stroke it is a crisp 5 x 7 font; larger
// steps give smooth, bold lettering. Nothing outside this file is needed to draw text.
#pragma once

#include <string>

#include "canvas.h"

namespace art {

struct TextStyle {
    double unit = 1.0;    // pixels per grid step; a glyph is 5 steps wide, 7 high
    double stroke = 1.0;  // stroke width in pixels
    Rgba color = Rgb(255, 255, 255);
};

// True when the font has a glyph for c (the blank included).
bool HasGlyph(char c);
// Width in pixels of the ink of text.
double TextWidth(const std::string& text, const TextStyle& style);
// Height in pixels of a line of text (capitals and digits).
double TextHeight(const TextStyle& style);
// Draws text with its top-left ink corner at (x, y).
void DrawText(Canvas& canvas, const std::string& text, double x, double y, const TextStyle& style);
// Draws text centred on (cx, cy).
void DrawTextCentered(Canvas& canvas, const std::string& text, double cx, double cy,
                      const TextStyle& style);

}  // namespace art
