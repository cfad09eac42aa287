/*
 * Implements an RGBA raster kept row-major in one vector, where every drawing routine ends in
 * Blend. Blend composites a colour over one pixel, source over destination, with the source alpha
 * scaled by a coverage, and it ignores coordinates off the canvas. Whole-pixel rectangles call
 * Blend at full coverage per pixel. Curved shapes go through FillShape, which tests a 4 x 4 grid
 * of sample points in each pixel against an inside predicate and uses the hit fraction as
 * coverage. Circles, rings, ellipses, rounded rectangles, polygons and polylines are each given as
 * such a predicate over their bounding box. Arcs are turned into polylines first.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {

// Rounds to the nearest integer and clamps to 0..255 before narrowing, so a mix result such as
// 300.4 becomes 255 rather than wrapping.
uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

constexpr int kSamples = 4;  // per axis

}  // namespace

// t outside 0..1 extrapolates and is then clamped per channel. For example, channels 0 and 200 at
// t 0.25 give 50.
Rgba Mix(Rgba a, Rgba b, double t) {
    return Rgba{Clamp8(a.r + (b.r - a.r) * t), Clamp8(a.g + (b.g - a.g) * t),
                Clamp8(a.b + (b.b - a.b) * t), Clamp8(a.a + (b.a - a.a) * t)};
}

Rgba Shade(Rgba c, double amount) {
    // The target keeps c's alpha, so alpha stays unchanged. Amount 0.5 on a channel of 100 gives
    // 100 + 155 * 0.5 = 177.5, rounded to 178.
    const Rgba target = amount >= 0 ? Rgb(255, 255, 255, c.a) : Rgb(0, 0, 0, c.a);
    return Mix(c, target, std::fabs(amount));
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void Canvas::Set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

void Canvas::Blend(int x, int y, Rgba c, double coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    Rgba& d = pixels_[static_cast<size_t>(y) * width_ + x];
    // Coverage above 1 is capped. The output alpha is sa + da(1 - sa), and each channel is
    // weighted by its alpha and divided by that output alpha. So a fully transparent destination
    // simply takes the source colour.
    const double sa = c.a / 255.0 * std::min(coverage, 1.0);
    const double da = d.a / 255.0;
    const double oa = sa + da * (1 - sa);
    // Both source and destination are fully transparent here: store transparent black instead of
    // dividing by zero.
    if (oa <= 0) {
        d = Rgb(0, 0, 0, 0);
        return;
    }
    auto ch = [&](uint8_t s, uint8_t t) { return Clamp8((s * sa + t * da * (1 - sa)) / oa); };
    d = Rgba{ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), Clamp8(oa * 255)};
}

void Canvas::FillRect(int x, int y, int w, int h, Rgba c) {
    // Loop bounds are clipped to the canvas first, so off-canvas parts cost nothing. The pixels
    // are blended, not set, so a translucent colour composites over what is there.
    for (int j = std::max(y, 0); j < std::min(y + h, height_); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, width_); ++i) Blend(i, j, c);
}

void Canvas::FillRectV(int x, int y, int w, int h, Rgba top, Rgba bottom) {
    for (int j = 0; j < h; ++j) {
        // Row j uses t = j / (h - 1), so the first row is exactly top and the last exactly bottom.
        // For h 5, t is 0, .25, .5, .75 and 1. A height of 1 uses top alone.
        const Rgba c = Mix(top, bottom, h > 1 ? j / double(h - 1) : 0.0);
        FillRect(x, y + j, w, 1, c);
    }
}

void Canvas::FillRectH(int x, int y, int w, int h, Rgba left, Rgba right) {
    for (int i = 0; i < w; ++i) {
        const Rgba c = Mix(left, right, w > 1 ? i / double(w - 1) : 0.0);
        FillRect(x + i, y, 1, h, c);
    }
}

void Canvas::StrokeRect(int x, int y, int w, int h, Rgba c, int thickness) {
    FillRect(x, y, w, thickness, c);
    FillRect(x, y + h - thickness, w, thickness, c);
    // The side bands start below the top band and are h - 2 * thickness tall, so no corner pixel
    // is blended twice and a translucent colour stays even.
    FillRect(x, y + thickness, thickness, h - 2 * thickness, c);
    FillRect(x + w - thickness, y + thickness, thickness, h - 2 * thickness, c);
}

void Canvas::FillShape(double x0, double y0, double x1, double y1, const InsideFn& inside,
                       const PaintFn& paint) {
    // The box is widened outward to whole pixels and clipped to the canvas. ix1 and iy1 are
    // exclusive.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    const int ix1 = std::min(width_, static_cast<int>(std::ceil(x1)));
    const int iy1 = std::min(height_, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
            // Pixels with no hit are left untouched. Otherwise the paint is taken at the pixel
            // centre and the coverage is hits / 16, so 6 hits gives 0.375.
            if (hits) Blend(x, y, paint(x + 0.5, y + 0.5), hits / double(kSamples * kSamples));
        }
    }
}

void Canvas::FillShape(double x0, double y0, double x1, double y1, const InsideFn& inside, Rgba c) {
    FillShape(x0, y0, x1, y1, inside, [c](double, double) { return c; });
}

void Canvas::FillCircle(double cx, double cy, double r, Rgba c) {
    FillShape(cx - r, cy - r, cx + r, cy + r,
              [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
              c);
}

void Canvas::FillRing(double cx, double cy, double rOuter, double rInner, Rgba c) {
    FillShape(cx - rOuter, cy - rOuter, cx + rOuter, cy + rOuter,
              [=](double x, double y) {
                  const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                  return d2 <= rOuter * rOuter && d2 >= rInner * rInner;
              },
              c);
}

void Canvas::FillEllipse(double cx, double cy, double rx, double ry, Rgba c) {
    FillShape(cx - rx, cy - ry, cx + rx, cy + ry,
              [=](double x, double y) {
                  const double u = (x - cx) / rx, v = (y - cy) / ry;
                  return u * u + v * v <= 1.0;
              },
              c);
}

void Canvas::FillRoundRect(double x, double y, double w, double h, double radius, Rgba c) {
    FillRoundRect(x, y, w, h, radius, [c](double, double) { return c; });
}

void Canvas::FillRoundRect(double x, double y, double w, double h, double radius,
                           const PaintFn& paint) {
    // The radius is capped at half the shorter side, so a 10 x 6 box asked for radius 8 uses 3.
    const double r = std::min(radius, std::min(w, h) / 2);
    FillShape(x, y, x + w, y + h,
              [=](double px, double py) {
                  if (px < x || py < y || px > x + w || py > y + h) return false;
                  // The point is clamped into the rectangle shrunk by r and counts as inside if it
                  // lies within r of that clamped point. This rounds only the corners.
                  const double cx = std::clamp(px, x + r, x + w - r);
                  const double cy = std::clamp(py, y + r, y + h - r);
                  return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
              },
              paint);
}

bool InsidePolygon(const std::vector<Point>& pts, double x, double y) {
    bool in = false;
    // Even-odd ray casting. j trails i, so the first edge joins the last point to the first. Each
    // edge that straddles y and lies right of the point flips the result.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Point a = pts[i], b = pts[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

double DistanceToSegment(double px, double py, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // The point is projected onto the segment with t clamped to [0, 1], so beyond either end the
    // distance is to that end point. A zero-length segment measures to a.
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = a.x + t * dx - px, qy = a.y + t * dy - py;
    return std::sqrt(qx * qx + qy * qy);
}

void Canvas::FillPolygon(const std::vector<Point>& pts, Rgba c) {
    FillPolygon(pts, [c](double, double) { return c; });
}

void Canvas::FillPolygon(const std::vector<Point>& pts, const PaintFn& paint) {
    // Fewer than three points draws nothing.
    if (pts.size() < 3) return;
    double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (const Point& p : pts) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // The fill box is the points' extent. pts is captured by reference, which holds only for the
    // duration of this call.
    FillShape(x0, y0, x1, y1, [&pts](double x, double y) { return InsidePolygon(pts, x, y); },
              paint);
}

void Canvas::StrokePolyline(const std::vector<Point>& pts, double width, Rgba c) {
    if (pts.empty()) return;
    const double r = width / 2;
    double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (const Point& p : pts) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    FillShape(x0 - r, y0 - r, x1 + r, y1 + r,
              [&pts, r](double x, double y) {
                  // A single point draws a disc of radius width / 2. Testing distance to every
                  // segment against r gives the round joins and caps.
                  if (pts.size() == 1) return DistanceToSegment(x, y, pts[0], pts[0]) <= r;
                  for (size_t i = 0; i + 1 < pts.size(); ++i)
                      if (DistanceToSegment(x, y, pts[i], pts[i + 1]) <= r) return true;
                  return false;
              },
              c);
}

void Canvas::StrokeArc(double cx, double cy, double r, double a0, double a1, double width, Rgba c) {
    std::vector<Point> pts;
    // Uses about one segment per 1.5 pixels of arc length, with a minimum of 8. For example, r 10
    // over π gives 20 steps, which is 21 points.
    const int steps = std::max(8, static_cast<int>(std::fabs(a1 - a0) * r / 1.5));
    for (int i = 0; i <= steps; ++i) {
        const double a = a0 + (a1 - a0) * i / steps;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    StrokePolyline(pts, width, c);
}

void Canvas::Draw(const Canvas& src, int x, int y) {
    for (int j = 0; j < src.Height(); ++j)
        for (int i = 0; i < src.Width(); ++i) Blend(x + i, y + j, src.At(i, j));
}

void Canvas::Dim(double keep, Rgba toward) {
    for (Rgba& p : pixels_) {
        const uint8_t a = p.a;
        // keep 1 leaves the pixel as it is and keep 0 gives toward. The saved alpha is put back,
        // so only the colour changes.
        p = Mix(toward, p, keep);
        p.a = a;
    }
}

}  // namespace art
