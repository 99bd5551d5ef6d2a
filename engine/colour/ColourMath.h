#pragma once

#include <algorithm>

namespace halvorn::ColourMath {

// The Rec.709 luma every colour step here weighs red, green and blue by.
inline double Luma(double red, double green, double blue) {
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

// The smooth step on [0, 1]: 0 below, 1 above, x^2 (3 - 2x) between.
inline double SmoothStep(double x) {
    const double t = std::clamp(x, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The smooth step between a and b.
inline double SmoothStep(double a, double b, double x) {
    return SmoothStep((x - a) / (b - a));
}

} // namespace halvorn::ColourMath
