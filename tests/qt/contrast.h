// The contrast ratio of two colours, from their relative luminance (WCAG 2): 1 for the same
// colour, 21 for black on white.
#pragma once

#include <QColor>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace testsupport {

inline double Luminance(QColor c) {
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> t{};
        for (int v = 0; v < 256; ++v) {
            const double s = v / 255.0;
            t[size_t(v)] = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return 0.2126 * linear[size_t(c.red())] + 0.7152 * linear[size_t(c.green())] + 0.0722 * linear[size_t(c.blue())];
}

inline double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace testsupport
