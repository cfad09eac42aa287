// A small RGBA raster with anti-aliased shape filling, enough to draw every picture.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace art {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

constexpr Rgba Rgb(int r, int g, int b, int a = 255) {
    return Rgba{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                static_cast<uint8_t>(a)};
}

// Linear mix: t = 0 gives a, t = 1 gives b.
Rgba Mix(Rgba a, Rgba b, double t);
// Moves every channel toward white (amount > 0) or black (amount < 0), alpha kept.
Rgba Shade(Rgba c, double amount);

struct Point {
    double x = 0, y = 0;
};

// Where a point lies relative to a shape: true when inside.
using InsideFn = std::function<bool(double x, double y)>;
// The colour a shape is painted with at a point.
using PaintFn = std::function<Rgba(double x, double y)>;

class Canvas {
public:
    Canvas(int width, int height, Rgba fill = Rgb(0, 0, 0, 0));

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgba At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void Set(int x, int y, Rgba c);
    // Composites c over the pixel with the given coverage (0..1).
    void Blend(int x, int y, Rgba c, double coverage = 1.0);
    const std::vector<Rgba>& Pixels() const { return pixels_; }

    // Whole-pixel rectangles.
    void FillRect(int x, int y, int w, int h, Rgba c);
    void FillRectV(int x, int y, int w, int h, Rgba top, Rgba bottom);  // vertical gradient
    void FillRectH(int x, int y, int w, int h, Rgba left, Rgba right);  // horizontal gradient
    void StrokeRect(int x, int y, int w, int h, Rgba c, int thickness = 1);

    // Anti-aliased fill of any shape inside the box [x0, x1) x [y0, y1), 4 x 4 samples a pixel.
    void FillShape(double x0, double y0, double x1, double y1, const InsideFn& inside,
                   const PaintFn& paint);
    void FillShape(double x0, double y0, double x1, double y1, const InsideFn& inside, Rgba c);

    void FillCircle(double cx, double cy, double r, Rgba c);
    void FillRing(double cx, double cy, double rOuter, double rInner, Rgba c);
    void FillEllipse(double cx, double cy, double rx, double ry, Rgba c);
    void FillRoundRect(double x, double y, double w, double h, double radius, Rgba c);
    void FillRoundRect(double x, double y, double w, double h, double radius, const PaintFn& paint);
    void FillPolygon(const std::vector<Point>& pts, Rgba c);
    void FillPolygon(const std::vector<Point>& pts, const PaintFn& paint);
    // A polyline of the given width with round joins and caps.
    void StrokePolyline(const std::vector<Point>& pts, double width, Rgba c);
    // A circular arc from angle a0 to a1 (radians, y down), round caps.
    void StrokeArc(double cx, double cy, double r, double a0, double a1, double width, Rgba c);

    // Copies another canvas onto this one at (x, y), compositing by its alpha.
    void Draw(const Canvas& src, int x, int y);
    // Multiplies the colour channels toward grey, for dimmed looks.
    void Dim(double keep, Rgba toward);

private:
    int width_, height_;
    std::vector<Rgba> pixels_;
};

// Geometry helpers for shapes.
bool InsidePolygon(const std::vector<Point>& pts, double x, double y);
double DistanceToSegment(double px, double py, Point a, Point b);

}  // namespace art
