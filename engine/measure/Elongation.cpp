#include "measure/Elongation.h"

#include <algorithm>
#include <cmath>

namespace halvorn::Elongation {

namespace {

// An ellipticity of 1 is a line with no width; holding e below it keeps the ratio finite.
constexpr double MaxEllipticity = 0.99;

} // namespace

double Percent(double ellipticity) {
    const double e = std::clamp(ellipticity, 0.0, MaxEllipticity);
    return (std::sqrt((1 + e) / (1 - e)) - 1) * 100;
}

double Ellipticity(double percent) {
    const double q = 1 + std::max(0.0, percent) / 100;
    return (q * q - 1) / (q * q + 1);
}

} // namespace halvorn::Elongation
