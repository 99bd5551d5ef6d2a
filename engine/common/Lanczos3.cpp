/*
 * Evaluates the kernel on the absolute distance, so it is symmetric; at 1.5 it gives 3 * (-1) * 1
 * / 22.2, about -0.135.
 */
#include "common/Lanczos3.h"

#include <cmath>
#include <numbers>

namespace halvorn {

double Lanczos3(double x) {
    const double distance = std::abs(x);
    if (distance < Lanczos3Centre) {
        return 1;
    }
    if (distance >= Lanczos3Reach) {
        return 0;
    }
    const double p = std::numbers::pi * distance;
    return Lanczos3Reach * std::sin(p) * std::sin(p / Lanczos3Reach) / (p * p);
}

} // namespace halvorn
