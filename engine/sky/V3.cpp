/*
 * Converts between equatorial vectors and sky angles, and gives vectors their scaling, equality
 * and text.
 */
#include "sky/V3.h"

#include <fmt/format.h>

#include <cmath>
#include <numbers>

namespace halvorn {

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;

bool SameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

V3 V3::Normalized() const {
    const double length = std::sqrt(Dot(*this, *this));
    return {X / length, Y / length, Z / length};
}

V3 V3::FromRaDec(double ra, double dec) {
    const double cosDec = std::cos(dec);
    return {cosDec * std::cos(ra), cosDec * std::sin(ra), std::sin(dec)};
}

SkyPoint V3::ToRaDec() const {
    // The vector (0, -2, 0) gives -pi/2 here and 3 pi/2 once the turn is added.
    double ra = std::atan2(Y, X);
    if (ra < 0) {
        ra += TwoPi;
    }
    // A tiny negative angle plus 2 pi rounds to 2 pi itself, which lies outside [0, 2 pi).
    if (ra >= TwoPi) {
        ra = 0;
    }
    // atan2 needs no unit length and keeps Dec precise near the poles, where an arcsine loses
    // digits.
    return {.Ra = ra, .Dec = std::atan2(Z, std::sqrt(X * X + Y * Y))};
}

bool V3::operator==(const V3& other) const {
    return SameValue(X, other.X) && SameValue(Y, other.Y) && SameValue(Z, other.Z);
}

std::string V3::ToString() const {
    return fmt::format("V3(X={} Y={} Z={})", X, Y, Z);
}

} // namespace halvorn
